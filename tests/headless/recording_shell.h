// The test host's stand-in for the window, tray and desktop services: no
// window, each call kept in order (and logged), so a test can tell what the
// shell was asked. What the window system would answer is set by the test;
// file dialogs and message boxes are answered from the test's queue, in
// order, and wait while it is empty.
#pragma once

#include "apps/desktop/main/shell.h"

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lumbrio::headless {

class RecordingShell final : public desktop::Shell {
 public:
  void open_main_window(bool visible, const std::string& title, desktop::CloseHandler on_close) override;
  void show_main_window() override;
  void hide_main_window() override;
  desktop::WindowState main_window_state() override;
  void request_attention(desktop::Attention kind) override;
  Result<void> install_tray(const desktop::TrayMenu& menu) override;
  Result<void> set_tray_menu(const desktop::TrayMenu& menu) override;
  Result<void> show_notification(std::string_view title, std::string_view body) override;
  Result<void> set_capture_protection(bool on) override;
  Result<void> open_link(const std::string& url) override;
  void choose_paths(const desktop::FileDialog& dialog, desktop::ChosenPaths done) override;
  void message_box(const desktop::MessageBox& box, desktop::BoxAnswer done) override;
  void quit(int code) override;
  void open_call_window(bool video, bool ringing, desktop::WindowDone done) override;
  void set_call_window_top(bool on) override;
  void set_call_window_compact(const desktop::CompactRequest& request) override;
  void focus_call_window() override;
  void open_camera_window(desktop::Point position, desktop::Size size, desktop::WindowDone done) override;
  void move_camera_window(desktop::Point position) override;
  void close_camera_window() override;
  void drag_window(std::string label, desktop::WindowDone done) override;

  // Whether the kamera window can be made; without, its opens answer
  // "pencere açılamadı" (and a call stays in the main window).
  void allow_windows(bool on);
  // Where the window's events go, as the program's hub would take them.
  void on_window_event(std::function<void(std::string_view label, std::string_view event)> send);
  // Told every window request and notification as it is recorded.
  void on_window(std::function<void(const std::string& call)> told);
  // The kamera window's page went (its socket closed): as if the user closed the window.
  void kamera_page_closed();

  // The next dialog's answer: the chosen paths (none: cancelled), or for a
  // box whether OK was pressed. Answers the oldest waiting dialog at once.
  struct DialogAnswer {
    std::vector<std::string> paths;
    bool ok = false;
  };
  void answer_dialog(DialogAnswer answer);
  // Told every dialog and box as it is asked, as one JSON object:
  // {"kind": "open_one"|"open_many"|"save"|"alert"|"confirm", "title",
  //  "filters": [{name, extensions}], "name", "text", "ok" (a box's own accepting button)}.
  void on_asked(std::function<void(const std::string& json)> told);

  // In order: "open_main_window visible {title}" (or hidden), "show_main_window",
  // "hide_main_window", "attention informational" (or critical),
  // "tray {id}={caption},…", "tray_menu {id}={caption},…",
  // "notification {title} | {body}", "capture_protection on" (or off),
  // "open_link {url}", "dialog {kind} {title}" (and " | {name}: {ext},…" per
  // filter, " | {proposed name}" for a save), "box {kind} {title} | {text}",
  // "quit {code}"; the window requests by their commands' names and
  // arguments ("call_window_open video=true ringing=false",
  // "call_window_compact on=true w=360 h=225 top=true", "camera_window_close",
  // "window_drag kamera", …) and "kamera_closed" when that window goes.
  std::vector<std::string> calls() const;
  void clear();

  // Asks the window's close handler, as a close of the window would.
  bool request_close();

  // The window's state once it is open; by default visible, unfocused, not minimised.
  void set_window(desktop::WindowState state);
  // The failure that the next calls of that service answer with.
  void fail_notifications(std::optional<std::string> text);
  void fail_links(std::optional<std::string> text);

 private:
  void record(std::string call);
  void record_window(std::string call);
  // Opens the kamera window if allowed; `done` hears whether it exists.
  void open_kamera(std::string call, desktop::WindowDone done);
  // The kamera window goes, telling the main window once.
  void kamera_gone();
  static std::string menu_text(const desktop::TrayMenu& menu);

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  desktop::CloseHandler on_close_;
  bool window_ = false;
  bool tray_ = false;
  desktop::WindowState state_{.exists = true, .visible = true, .focused = false, .minimized = false};
  std::optional<std::string> notification_failure_;
  std::optional<std::string> link_failure_;
  bool windows_allowed_ = false;
  bool kamera_ = false;
  std::function<void(std::string_view, std::string_view)> send_event_;
  std::function<void(const std::string&)> told_window_;

  // A dialog asked and not answered yet.
  using Waiting = std::function<void(DialogAnswer)>;
  void ask(std::string call, const std::string& json, Waiting waiting);
  std::deque<DialogAnswer> answers_;
  std::deque<Waiting> waiting_;
  std::function<void(const std::string&)> told_;
};

}  // namespace lumbrio::headless
