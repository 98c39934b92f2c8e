// The window and tray services of the desktop shell behind one interface,
// so the start-up steps and the commands that use them need no Qt: the
// program's are Qt's (qt/qt_shell.h), the test host's stand-in records the
// calls. It holds the services of the steps that exist, no more.
#pragma once

#include "apps/desktop/main/startup_options.h"

#include <string>
#include <string_view>

namespace lumbrio::desktop {

class Shell {
 public:
  virtual ~Shell() = default;
  // Builds the main window (label "main") with the app page, shown or hidden.
  virtual void open_main_window(bool visible, const std::string& title) = 0;
  // Shows the main window, restores it from minimised and gives it the
  // keyboard focus; nothing when there is none. Errors are ignored.
  virtual void show_main_window() = 0;
};

// "Lumbrio", or "Lumbrio — {profile}" when the start-up profile is not exactly "default".
std::string main_window_title(std::string_view profile);

// Setup's window step: the main window, hidden for a background start
// ("--arka-plan"), titled by the start-up profile.
void open_shell(Shell& shell, const StartupOptions& options);

}  // namespace lumbrio::desktop
