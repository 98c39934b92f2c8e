// Resolving the user's folders and the program's path.
#include "apps/desktop/main/desktop_dirs.h"

#include <system_error>

namespace lumbrio::desktop {
namespace fs = std::filesystem;
namespace {

// Looks up the folders through absolute_value, which treats unset, empty and relative values alike
// as none, and finds the executable through procfs. A folder stays empty when neither its own
// variable nor HOME is usable.
std::optional<fs::path> absolute_value(const Environment& env, const char* name) {
  auto value = env(name);
  if (!value || value->empty()) return std::nullopt;
  fs::path path(*value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

DesktopDirs desktop_dirs(const Environment& env) {
  DesktopDirs dirs;
  dirs.home = absolute_value(env, "HOME");
  dirs.data_home = absolute_value(env, "XDG_DATA_HOME");
  // With HOME=/home/u and no usable XDG_DATA_HOME this gives /home/u/.local/share.
  if (!dirs.data_home && dirs.home) dirs.data_home = *dirs.home / ".local" / "share";
  dirs.config_home = absolute_value(env, "XDG_CONFIG_HOME");
  if (!dirs.config_home && dirs.home) dirs.config_home = *dirs.home / ".config";
  return dirs;
}

std::optional<fs::path> running_program() {
  std::error_code ec;
  auto path = fs::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) return std::nullopt;
  return path;
}

}  // namespace lumbrio::desktop
