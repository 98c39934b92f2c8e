// The autostart entry as a desktop entry file.
#include "apps/desktop/main/autostart.h"

#include "apps/desktop/main/app_identity.h"
#include "apps/desktop/main/desktop_entry.h"
#include "apps/desktop/main/startup_options.h"
#include "apps/desktop/main/texts.h"
#include "base/text.h"

#include <fmt/format.h>

#include <fstream>
#include <string>
#include <system_error>

namespace lumbrio::desktop {
namespace fs = std::filesystem;
namespace {

// Desktops switch an entry off by one of these instead of removing it.
bool switched_off(const std::string& line) {
  // Spaces around the line do not matter, but the rest must match exactly, including case.
  const std::string_view l = trim(line);
  return l == "Hidden=true" || l == "X-GNOME-Autostart-enabled=false";
}

}  // namespace

// Either path may be absent; that is reported by the operation that needs it, not here.
XdgAutostart::XdgAutostart(std::optional<fs::path> config_home, std::optional<fs::path> program)
    : config_home_(std::move(config_home)), program_(std::move(program)) {}

std::optional<fs::path> XdgAutostart::file() const {
  if (!config_home_) return std::nullopt;
  // enabled() and set() both take the path from here, so they speak of the same file.
  return *config_home_ / "autostart" / (std::string(APP_IDENTIFIER) + ".desktop");
}

Result<bool> XdgAutostart::enabled() {
  const auto path = file();
  if (!path) return fail(texts::NO_CONFIG_DIR);
  std::ifstream in(*path);
  // A file that cannot be opened counts as switched off, not as an error; a missing entry is the
  // usual case.
  if (!in) return false;
  // One switch-off line anywhere in the file is enough; without one, the mere presence of the
  // entry means on.
  for (std::string line; std::getline(in, line);) {
    if (switched_off(line)) return false;
  }
  return true;
}

Result<void> XdgAutostart::set(bool on) {
  const auto path = file();
  if (!path) return fail(texts::NO_CONFIG_DIR);
  if (!on) {
    std::error_code ec;
    // Removing a missing file sets no error code, so switching off twice succeeds both times.
    fs::remove(*path, ec);
    if (ec) return fail(fmt::format(fmt::runtime(texts::AUTOSTART_REMOVE_FAILED), ec.message()));
    return {};
  }
  // Checked only when switching on: reading the state and removing the entry work without a
  // program path.
  if (!program_) return fail(fmt::format(fmt::runtime(texts::AUTOSTART_WRITE_FAILED), texts::NO_PROGRAM_PATH));
  // The background argument is what makes a start at login differ from one by the user.
  auto written = write_desktop_entry(*path, DesktopEntry{
                                                .name = std::string(PRODUCT_NAME),
                                                .comment = std::string(PRODUCT_NAME),
                                                .program = *program_,
                                                .arguments = {std::string(BACKGROUND_ARGUMENT)},
                                                .working_dir = {},
                                            });
  if (!written) return fail(fmt::format(fmt::runtime(texts::AUTOSTART_WRITE_FAILED), written.error().text()));
  return {};
}

}  // namespace lumbrio::desktop
