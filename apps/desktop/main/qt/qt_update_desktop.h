// The self-update's view of the Qt program: the main window's state asked on
// the window thread, and the program's exit.
#pragma once

#include "apps/desktop/update/desktop.h"

namespace lumbrio::desktop {

class QtUpdateDesktop final : public update::Desktop {
 public:
  // No notification service yet: the notice goes to the log.
  void show_notification(std::string_view title, std::string_view body) override;
  // Waits at most a second for the window thread; none when it does not answer.
  std::optional<update::WindowLook> main_window() override;
  void exit_app() override;
};

}  // namespace lumbrio::desktop
