// Writing the application-menu entry.
#include "apps/desktop/main/start_menu_shortcut.h"

#include "apps/desktop/main/app_identity.h"
#include "apps/desktop/main/desktop_entry.h"
#include "apps/desktop/main/main_log.h"
#include "apps/desktop/main/texts.h"

#include <string>

namespace lumbrio::desktop {
namespace fs = std::filesystem;

// Only an absent data home gives none. One that is present but empty gives the relative path
// `applications/{identifier}.desktop`.
std::optional<fs::path> start_menu_shortcut_file(const std::optional<fs::path>& data_home) {
  if (!data_home) return std::nullopt;
  return *data_home / "applications" / (std::string(APP_IDENTIFIER) + ".desktop");
}

// The two paths are checked apart so that the warning names the one that is missing; when both
// are, only the data folder is reported. Nothing is written in either case.
void write_start_menu_shortcut(const std::optional<fs::path>& data_home, const std::optional<fs::path>& program) {
  const auto file = start_menu_shortcut_file(data_home);
  if (!file) {
    log().warn(fmt::runtime(texts::SHORTCUT_FAILED), texts::NO_DATA_DIR);
    return;
  }
  if (!program) {
    log().warn(fmt::runtime(texts::SHORTCUT_FAILED), texts::NO_PROGRAM_PATH);
    return;
  }
  // The entry passes no arguments, so a start from the menu is never a background one. A program
  // at `/opt/x/app` gets `/opt/x` as its working folder.
  auto written = write_desktop_entry(*file, DesktopEntry{
                                                .name = std::string(PRODUCT_NAME),
                                                .comment = std::string(PRODUCT_NAME),
                                                .program = *program,
                                                .arguments = {},
                                                .working_dir = program->parent_path(),
                                            });
  if (!written) log().warn(fmt::runtime(texts::SHORTCUT_FAILED), written.error().for_log());
}

}  // namespace lumbrio::desktop
