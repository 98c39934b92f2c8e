// The shell's window services over Qt: the one main window.
#pragma once

#include "apps/desktop/main/bridge/host.h"
#include "apps/desktop/main/shell.h"

#include <memory>

class QWebEngineProfile;

namespace lumbrio::desktop {

class MainWindow;

class QtShell final : public Shell {
 public:
  // The profile and the host outlive the shell.
  QtShell(QWebEngineProfile* profile, bridge::Host& host);
  ~QtShell() override;

  void open_main_window(bool visible, const std::string& title) override;
  void show_main_window() override;

 private:
  QWebEngineProfile* const profile_;
  bridge::Host& host_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace lumbrio::desktop
