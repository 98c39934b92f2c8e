// The shell's services over Qt: the one main window, the tray icon, desktop
// notifications (the freedesktop notification service on the session bus,
// else the tray's message), the link opener and the attention request. Made
// and used on the window thread; calls from other threads are queued to it.
#pragma once

#include "apps/desktop/main/bridge/host.h"
#include "apps/desktop/main/qt/main_window.h"
#include "apps/desktop/main/shell.h"

#include <QObject>

#include <atomic>
#include <memory>

class QMenu;
class QSystemTrayIcon;
class QWebEngineProfile;

namespace lumbrio::desktop {

class QtShell final : public Shell {
 public:
  // The profile and the host outlive the shell.
  QtShell(QWebEngineProfile* profile, bridge::Host& host);
  ~QtShell() override;

  void open_main_window(bool visible, const std::string& title, CloseHandler on_close) override;
  void show_main_window() override;
  void hide_main_window() override;
  WindowState main_window_state() override;
  void request_attention(Attention kind) override;
  Result<void> install_tray(const TrayMenu& menu) override;
  Result<void> set_tray_menu(const TrayMenu& menu) override;
  Result<void> show_notification(std::string_view title, std::string_view body) override;
  Result<void> set_capture_protection(bool on) override;
  Result<void> open_link(const std::string& url) override;
  void choose_paths(const FileDialog& dialog, ChosenPaths done) override;
  void message_box(const MessageBox& box, BoxAnswer done) override;
  void quit(int code) override;

 private:
  template <class F>
  void on_window_thread(F f);
  void fill_menu(const TrayMenu& menu);
  void notify_on_bus(const QString& title, const QString& body);

  QWebEngineProfile* const profile_;
  bridge::Host& host_;
  QObject context_;  // queued calls run in its thread, and die with it
  WindowWatch watch_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  std::atomic<bool> tray_built_{false};
  std::atomic<bool> bus_markup_{true};
};

}  // namespace lumbrio::desktop
