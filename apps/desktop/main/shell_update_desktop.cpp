/*
 * Turns the shell's answers into what the self-update expects: a failed notification ends in the
 * log, and a missing main window becomes an empty optional.
 */
#include "apps/desktop/main/shell_update_desktop.h"

#include "apps/desktop/main/main_log.h"
#include "apps/desktop/main/texts.h"

#include <fmt/format.h>

namespace lumbrio::desktop {

void ShellUpdateDesktop::show_notification(std::string_view title, std::string_view body) {
  if (auto shown = shell_->show_notification(title, body); !shown)
    log().warn(fmt::runtime(texts::NOTIFICATION_FAILED), shown.error().for_log());
}

std::optional<update::WindowLook> ShellUpdateDesktop::main_window() {
  const WindowState state = shell_->main_window_state();
  if (!state.exists) return std::nullopt;
  // Minimised goes before focused here, the reverse of `WindowState`; both are `optional<bool>`,
  // so a swap would compile.
  return update::WindowLook{state.visible, state.minimized, state.focused};
}

}  // namespace lumbrio::desktop
