// The shell's steps that need no window system.
#include "apps/desktop/main/shell.h"

#include "apps/desktop/main/app_identity.h"
#include "apps/desktop/main/texts.h"

#include <fmt/format.h>

namespace lumbrio::desktop {

std::string main_window_title(std::string_view profile) {
  if (profile == DEFAULT_PROFILE) return std::string(texts::WINDOW_TITLE);
  return fmt::format(fmt::runtime(texts::PROFILE_WINDOW_TITLE), profile);
}

void open_shell(Shell& shell, const StartupOptions& options) {
  shell.open_main_window(!options.background, main_window_title(options.profile));
}

}  // namespace lumbrio::desktop
