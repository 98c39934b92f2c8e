// The self-update's view of the desktop, through the shell's own services:
// its notices are desktop notifications, its look at the main window is the
// shell's, and its exit is the shell's quit.
#pragma once

#include "apps/desktop/main/shell.h"
#include "apps/desktop/update/desktop.h"

#include <memory>

namespace lumbrio::desktop {

class ShellUpdateDesktop final : public update::Desktop {
 public:
  explicit ShellUpdateDesktop(std::shared_ptr<Shell> shell) : shell_(std::move(shell)) {}
  void show_notification(std::string_view title, std::string_view body) override;
  std::optional<update::WindowLook> main_window() override;
  void exit_app() override { shell_->quit(0); }

 private:
  std::shared_ptr<Shell> shell_;
};

}  // namespace lumbrio::desktop
