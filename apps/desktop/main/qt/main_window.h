// The main window: the app page in a web view with the command channel, its
// own title whatever the page's, the request that brings it forward, the
// close request asked of the shell's handler, its state kept where any
// thread may read it, and the files dropped on it handed to the host.
#pragma once

#include "apps/desktop/main/bridge/host.h"
#include "apps/desktop/main/shell.h"

#include <QMainWindow>

#include <atomic>

class QWebEngineProfile;
class QWebEngineView;

namespace lumbrio::desktop {

class AppPage;
class BridgeObject;

inline constexpr int WINDOW_WIDTH = 1200;
inline constexpr int WINDOW_HEIGHT = 780;
inline constexpr int WINDOW_MIN_WIDTH = 820;
inline constexpr int WINDOW_MIN_HEIGHT = 560;

// Written on the window thread as the window changes, read from anywhere.
struct WindowWatch {
  std::atomic<bool> exists{false};
  std::atomic<bool> visible{false};
  std::atomic<bool> focused{false};
  std::atomic<bool> minimized{false};
};

// Ends the program when no window is shown any more.
void end_if_no_window_left();

class MainWindow final : public QMainWindow {
 public:
  MainWindow(QWebEngineProfile* profile, bridge::Host& host, const QString& title, CloseHandler on_close,
             WindowWatch& watch);
  ~MainWindow() override;

  // Show, restore from minimised, raise, focus.
  void show_main_window();
  // Closed by the user with the program not kept in the background: the
  // program ends once no other window is left.
  bool closed() const noexcept { return closed_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void update_watch();

  bridge::Host& host_;
  AppPage* page_;
  QWebEngineView* view_;
  BridgeObject* bridge_;
  CloseHandler on_close_;
  WindowWatch& watch_;
  bool closed_ = false;
};

}  // namespace lumbrio::desktop
