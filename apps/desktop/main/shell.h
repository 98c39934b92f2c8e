// The window, tray and desktop services of the shell behind one interface,
// so the start-up steps, the handlers and the commands that use them need no
// Qt: the program's are Qt's (qt/qt_shell.h), the test host's stand-in
// records the calls. Every service may be called from any thread; the
// program's moves the work to its window thread and never blocks on it,
// except `open_link`, which waits a bounded time for the opener's answer.
#pragma once

#include "apps/desktop/main/call_window.h"
#include "apps/desktop/main/startup_options.h"
#include "base/result.h"

#include <functional>
#include <memory>
#include <shared_mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::accounts {
class Accounts;
}

namespace lumbrio::desktop {

// The main window as last seen; a part the window system could not tell is empty.
struct WindowState {
  bool exists = false;
  bool visible = false;
  std::optional<bool> focused;
  std::optional<bool> minimized;
};

enum class Attention { informational, critical };

// What the tray icon reports; only a left click (on release) does anything.
enum class TrayClick { left, right, double_click, other };

struct TrayItem {
  std::string id;
  std::string caption;
};
using TrayMenu = std::vector<TrayItem>;

// Asked when the main window is to close: true keeps it, hidden.
using CloseHandler = std::function<bool()>;

// One entry of a file dialog's type list: its caption and the extensions
// (without the dot) it shows.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct FileDialog {
  enum class Kind { open_one, open_many, save };
  Kind kind = Kind::open_one;
  std::string title;
  std::vector<FileFilter> filters;
  std::string proposed_name;  // save only: the name the dialog starts with
};

// The chosen paths, none when the user cancelled; or why no dialog opened.
using ChosenPaths = std::function<void(Result<std::vector<std::string>>)>;

struct MessageBox {
  std::string title;
  std::string text;
  bool ok_cancel = false;  // else an alert with OK alone
  std::string ok_text = {};  // the accepting button's own text; empty: OK's
};

// True on OK; or why no box opened.
using BoxAnswer = std::function<void(Result<bool>)>;

// Whether a window request was carried out, told once from whichever thread.
using WindowDone = std::function<void(Result<void>)>;

// The compact box of the call window, on or off; the size is already clamped
// (`compact_size` on, `uncompact_size` off); `top` counts only when leaving.
struct CompactRequest {
  bool on = false;
  Size size;
  bool top = false;
};

class Shell {
 public:
  virtual ~Shell() = default;
  // Builds the main window (label "main") with the app page, shown or hidden.
  virtual void open_main_window(bool visible, const std::string& title, CloseHandler on_close) = 0;
  // Shows the main window, restores it from minimised and gives it the
  // keyboard focus; nothing when there is none. Errors are ignored.
  virtual void show_main_window() = 0;
  virtual void hide_main_window() = 0;
  virtual WindowState main_window_state() = 0;
  virtual void request_attention(Attention kind) = 0;
  // The tray icon "ana" with the program's icon, the tooltip "Lumbrio" and
  // that menu; its events go to the handlers of tray.h. A failure is fatal
  // to the start; a desktop without a tray (yet) is none.
  virtual Result<void> install_tray(const TrayMenu& menu) = 0;
  // Replaces the menu of the icon "ana"; fails when there is no icon.
  virtual Result<void> set_tray_menu(const TrayMenu& menu) = 0;
  // One desktop notification, title and body as plain text.
  virtual Result<void> show_notification(std::string_view title, std::string_view body) = 0;
  // Keeps the main window out of screen capture, or lets it be captured
  // again: "pencere yok" without a main window.
  virtual Result<void> set_capture_protection(bool on) = 0;
  // Opens a checked web link with the user's browser; the error is the opener's.
  virtual Result<void> open_link(const std::string& url) = 0;
  // A file dialog over the main window; `done` gets the answer later, once,
  // from whichever thread (at once with "pencere yok" without a window).
  virtual void choose_paths(const FileDialog& dialog, ChosenPaths done) = 0;
  // A message box over the main window; `done` as for the file dialogs.
  virtual void message_box(const MessageBox& box, BoxAnswer done) = 0;
  // Ends the event loop with that exit code.
  virtual void quit(int code) = 0;

  // The second window, labelled "kamera" (call_window.h): the call window,
  // or the camera window its caller places. Only the two opens make it; the
  // other requests do nothing without it, and every operation on it is
  // fire-and-forget. Its destruction sends "kamera-kapandi" to the main
  // window's pages; minimising the call window sends "kamera-kucult" to its
  // own 250 ms later.
  virtual void open_call_window(bool video, bool ringing, WindowDone done) = 0;
  virtual void set_call_window_top(bool on) = 0;
  virtual void set_call_window_compact(const CompactRequest& request) = 0;
  virtual void focus_call_window() = 0;
  virtual void open_camera_window(Point position, Size size, WindowDone done) = 0;
  virtual void move_camera_window(Point position) = 0;
  virtual void close_camera_window() = 0;
  // A system move-drag of the window whose page has that label; fails when
  // no window shows such a page.
  virtual void drag_window(std::string label, WindowDone done) = 0;
};

// The shell as the accounts and commands reach it: they are made before the
// shell exists and may outlive it, so each call goes to the shell attached
// at that moment, under a shared lock (calls from several threads do not
// wait for one another; detaching waits for the calls under way); without
// one nothing happens and the services that answer fail with "pencere yok".
class ShellLink final : public Shell {
 public:
  void attach(Shell* shell);
  void detach() { attach(nullptr); }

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
  template <class R, class F>
  R with(R none, F f);

  std::shared_mutex mutex_;
  Shell* shell_ = nullptr;
};

// "Lumbrio", or "Lumbrio — {profile}" when the start-up profile is not exactly "default".
std::string main_window_title(std::string_view profile);

// Setup's window steps: the main window, hidden for a background start
// ("--arka-plan") and titled by the start-up profile, whose close request
// asks the accounts whether to stay in the background; then the tray icon.
// Fails when the tray cannot be built.
Result<void> open_shell(Shell& shell, const StartupOptions& options, std::shared_ptr<accounts::Accounts> accounts);

}  // namespace lumbrio::desktop
