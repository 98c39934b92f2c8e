// The main window: the app page in a web view with the command channel, its
// own title whatever the page's, and the request that brings it forward.
#pragma once

#include "apps/desktop/main/bridge/host.h"

#include <QMainWindow>

class QWebEngineProfile;
class QWebEngineView;

namespace lumbrio::desktop {

class AppPage;
class BridgeObject;

inline constexpr int WINDOW_WIDTH = 1200;
inline constexpr int WINDOW_HEIGHT = 780;
inline constexpr int WINDOW_MIN_WIDTH = 820;
inline constexpr int WINDOW_MIN_HEIGHT = 560;

class MainWindow final : public QMainWindow {
 public:
  MainWindow(QWebEngineProfile* profile, bridge::Host& host, const QString& title);
  ~MainWindow() override;

  // Show, restore from minimised, raise, focus.
  void show_main_window();

 private:
  AppPage* page_;
  QWebEngineView* view_;
  BridgeObject* bridge_;
};

}  // namespace lumbrio::desktop
