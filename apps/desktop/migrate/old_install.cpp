// Removing an older install, in a fixed order; "stop" returns with nothing done.
#include "apps/desktop/migrate/old_install.h"

#include "base/logger.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <string>
#include <system_error>

namespace lumbrio::migrate {
namespace fs = std::filesystem;
namespace {

const std::string OLD_NAME(OLD_INSTALL_FOLDER);
const std::string OLD_ENTRY = OLD_NAME + ".desktop";

// Component by component, so "Kelvarossa2" is not inside "Kelvarossa".
bool lies_inside(const fs::path& file, const fs::path& folder) {
  std::error_code ec;
  const fs::path f = fs::weakly_canonical(file, ec).lexically_normal();
  const fs::path d = fs::weakly_canonical(folder, ec).lexically_normal();
  auto fi = f.begin();
  for (auto di = d.begin(); di != d.end(); ++di, ++fi) {
    if (di->empty()) continue;  // the trailing separator of a folder path
    if (fi == f.end() || *fi != *di) return false;
  }
  return true;
}

void remove_file(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
}

}  // namespace

void clean_up_old_install(const OldInstallEnv& env) {
  if (!env.program || !env.data_home) return;
  const fs::path install = *env.data_home / OLD_NAME;
  if (lies_inside(*env.program, install)) return;
  std::error_code ec;
  if (!fs::exists(install / std::string(OLD_PROGRAM_FILE), ec)) return;

  const std::optional<fs::path> old_autostart =
      env.config_home ? std::optional(*env.config_home / "autostart" / OLD_ENTRY) : std::nullopt;
  const bool had_autostart = old_autostart && fs::exists(*old_autostart, ec);

  if (env.config_home) {
    remove_file(*old_autostart);
    // Where its settings library kept the maker's settings for it.
    remove_file(*env.config_home / "kelvarossa" / (OLD_NAME + ".conf"));
  }
  const fs::path menu = *env.data_home / "applications";
  remove_file(menu / OLD_ENTRY);
  remove_file(menu / OLD_NAME / OLD_ENTRY);
  if (env.home) {
    remove_file(*env.home / "Desktop" / OLD_ENTRY);
    remove_file(*env.home / "Masaüstü" / OLD_ENTRY);
  }
  // Only when empty now: another program's entries there stay.
  fs::remove(menu / OLD_NAME, ec);
  fs::remove_all(install, ec);

  if (had_autostart && env.enable_autostart) (void)env.enable_autostart();
  target_logger("migrate").info(fmt::runtime(OLD_INSTALL_CLEANED), had_autostart);
}

}  // namespace lumbrio::migrate
