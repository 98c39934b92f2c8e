// The shell's services over Qt: the main window, the kamera window, the tray icon, desktop
// notifications (the freedesktop notification service on the session bus,
// else the tray's message), the link opener and the attention request. Made
// and used on the window thread; calls from other threads are queued to it.
#pragma once

#include "apps/desktop/main/bridge/host.h"
#include "apps/desktop/main/call_window.h"
#include "apps/desktop/main/qt/kamera_window.h"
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
  void open_call_window(bool video, bool ringing, WindowDone done) override;
  void set_call_window_top(bool on) override;
  void set_call_window_compact(const CompactRequest& request) override;
  void focus_call_window() override;
  void open_camera_window(Point position, Size size, WindowDone done) override;
  void move_camera_window(Point position) override;
  void close_camera_window() override;
  void drag_window(std::string label, WindowDone done) override;

 private:
  enum class KameraKind { call, camera };
  void make_kamera(KameraKind kind, const WindowSpec& shape);
  void on_kamera_event(KameraWindow& window, KameraKind kind, WindowEvent event);
  // Runs `f` on the window thread with the kamera window, if there is one.
  template <class F>
  void on_kamera(F f);

  template <class F>
  void on_window_thread(F f);
  void fill_menu(const TrayMenu& menu);
  void notify_on_bus(const QString& title, const QString& body);

  QWebEngineProfile* const profile_;
  bridge::Host& host_;
  QObject context_;  // queued calls run in its thread, and die with it
  WindowWatch watch_;
  std::unique_ptr<MainWindow> window_;
  KameraWindow* kamera_ = nullptr;  // deleted by the loop once closed, else with the shell
  CallWindowState call_window_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  std::atomic<bool> tray_built_{false};
  std::atomic<bool> bus_markup_{true};
};

}  // namespace lumbrio::desktop
