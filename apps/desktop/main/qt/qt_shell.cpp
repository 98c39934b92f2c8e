// The shell over Qt's widgets.
#include "apps/desktop/main/qt/qt_shell.h"

#include "apps/desktop/main/qt/main_window.h"

namespace lumbrio::desktop {

QtShell::QtShell(QWebEngineProfile* profile, bridge::Host& host) : profile_(profile), host_(host) {}

// The window, and with it its page, goes before the profile.
QtShell::~QtShell() = default;

void QtShell::open_main_window(bool visible, const std::string& title) {
  window_ = std::make_unique<MainWindow>(profile_, host_, QString::fromStdString(title));
  if (visible) window_->show();
}

void QtShell::show_main_window() {
  if (window_) window_->show_main_window();
}

}  // namespace lumbrio::desktop
