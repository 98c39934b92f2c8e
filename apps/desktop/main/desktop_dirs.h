// The user's folders that the shell's desktop files go to, as this platform
// names them: the data folder (`$XDG_DATA_HOME`, the roaming one), the
// configuration folder (`$XDG_CONFIG_HOME`) and the home folder, each only
// when the environment names it or it follows from `$HOME`.
#pragma once

#include "apps/desktop/main/environment.h"

#include <filesystem>
#include <optional>

namespace lumbrio::desktop {

struct DesktopDirs {
  std::optional<std::filesystem::path> home;
  std::optional<std::filesystem::path> data_home;
  std::optional<std::filesystem::path> config_home;
};

// An XDG variable counts only when it holds an absolute path; else the
// default below `$HOME` (an absolute one too).
DesktopDirs desktop_dirs(const Environment& env);

// The running program's own file; none when the system cannot tell.
std::optional<std::filesystem::path> running_program();

}  // namespace lumbrio::desktop
