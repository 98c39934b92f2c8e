// Desktop entry files (`.desktop`): how the program is listed in the
// application menu and started at login on a freedesktop desktop.
#pragma once

#include "base/result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::desktop {

struct DesktopEntry {
  std::string name;
  std::string comment;
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::filesystem::path working_dir;  // empty: none
};

// One argument of an Exec line: quoted, with the characters the quoting
// reserves escaped, then escaped again as a string value, and "%" doubled
// so no field code is expanded. A path is data here, never a command.
std::string exec_argument(std::string_view argument);

// The file's text: a "[Desktop Entry]" group of an application.
std::string desktop_entry_text(const DesktopEntry& entry);

// Writes the file whole (0600), creating its folder; the error names the cause.
Result<void> write_desktop_entry(const std::filesystem::path& file, const DesktopEntry& entry);

}  // namespace lumbrio::desktop
