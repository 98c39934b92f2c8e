// The shell's steps that need no window system, and the link to the shell.
#include "apps/desktop/main/shell.h"

#include "apps/desktop/main/app_identity.h"
#include "apps/desktop/main/background.h"
#include "apps/desktop/main/texts.h"
#include "apps/desktop/main/tray.h"

#include <fmt/format.h>

namespace lumbrio::desktop {

// The exclusive lock waits for the forwarded calls that hold the lock shared, so when
// `attach(nullptr)` returns none of them is still inside the old shell and its owner may destroy
// it. Never attach or detach from inside a forwarded call: that thread would wait for itself.
void ShellLink::attach(Shell* shell) {
  std::unique_lock lock(mutex_);
  shell_ = shell;
}

// `R` is deduced from `none`, so a void service has to yield some value: its lambda ends in `, 0`
// and the caller drops the number. `none` is an argument, built even when a shell is attached.
template <class R, class F>
R ShellLink::with(R none, F f) {
  // Held until `f` has returned, not just for the null check; otherwise the shell could be
  // detached and destroyed in the middle of the call.
  std::shared_lock lock(mutex_);
  if (!shell_) return none;
  return f(*shell_);
}

namespace {
Result<void> no_window() { return fail(texts::NO_WINDOW); }
}  // namespace

void ShellLink::open_main_window(bool visible, const std::string& title, CloseHandler on_close) {
  with(0, [&](Shell& s) { return s.open_main_window(visible, title, std::move(on_close)), 0; });
}
void ShellLink::show_main_window() {
  with(0, [](Shell& s) { return s.show_main_window(), 0; });
}
void ShellLink::hide_main_window() {
  with(0, [](Shell& s) { return s.hide_main_window(), 0; });
}
// With no shell the default state says that no window exists and leaves focus and minimised
// unknown.
WindowState ShellLink::main_window_state() {
  return with(WindowState{}, [](Shell& s) { return s.main_window_state(); });
}
void ShellLink::request_attention(Attention kind) {
  with(0, [&](Shell& s) { return s.request_attention(kind), 0; });
}
Result<void> ShellLink::install_tray(const TrayMenu& menu) {
  return with(no_window(), [&](Shell& s) { return s.install_tray(menu); });
}
Result<void> ShellLink::set_tray_menu(const TrayMenu& menu) {
  return with(no_window(), [&](Shell& s) { return s.set_tray_menu(menu); });
}
Result<void> ShellLink::show_notification(std::string_view title, std::string_view body) {
  return with(no_window(), [&](Shell& s) { return s.show_notification(title, body); });
}
Result<void> ShellLink::set_capture_protection(bool on) {
  return with(no_window(), [&](Shell& s) { return s.set_capture_protection(on); });
}
Result<void> ShellLink::open_link(const std::string& url) {
  return with(no_window(), [&](Shell& s) { return s.open_link(url); });
}
// Without a shell `done` is still ours: it hears that no window is there.
void ShellLink::choose_paths(const FileDialog& dialog, ChosenPaths done) {
  // The lambda captures `done` by reference and moves it only when it runs, so a false `asked`
  // means the callback is still whole.
  const bool asked = with(false, [&](Shell& s) { return s.choose_paths(dialog, std::move(done)), true; });
  // Called after `with` has released the lock, on the caller's own thread and before this method
  // returns, so here `done` may itself attach or detach.
  if (!asked) done(no_window().error());
}
void ShellLink::message_box(const MessageBox& box, BoxAnswer done) {
  const bool asked = with(false, [&](Shell& s) { return s.message_box(box, std::move(done)), true; });
  if (!asked) done(no_window().error());
}
void ShellLink::quit(int code) {
  with(0, [&](Shell& s) { return s.quit(code), 0; });
}
void ShellLink::open_call_window(bool video, bool ringing, WindowDone done) {
  const bool asked = with(false, [&](Shell& s) { return s.open_call_window(video, ringing, std::move(done)), true; });
  // `WindowDone` takes a `Result<void>`, so the failure is passed whole; the path and box
  // callbacks carry values and get only its error.
  if (!asked) done(no_window());
}
void ShellLink::set_call_window_top(bool on) {
  with(0, [&](Shell& s) { return s.set_call_window_top(on), 0; });
}
void ShellLink::set_call_window_compact(const CompactRequest& request) {
  with(0, [&](Shell& s) { return s.set_call_window_compact(request), 0; });
}
void ShellLink::focus_call_window() {
  with(0, [](Shell& s) { return s.focus_call_window(), 0; });
}
void ShellLink::open_camera_window(Point position, Size size, WindowDone done) {
  const bool asked = with(false, [&](Shell& s) { return s.open_camera_window(position, size, std::move(done)), true; });
  if (!asked) done(no_window());
}
void ShellLink::move_camera_window(Point position) {
  with(0, [&](Shell& s) { return s.move_camera_window(position), 0; });
}
void ShellLink::close_camera_window() {
  with(0, [](Shell& s) { return s.close_camera_window(), 0; });
}
void ShellLink::drag_window(std::string label, WindowDone done) {
  const bool asked = with(false, [&](Shell& s) { return s.drag_window(std::move(label), std::move(done)), true; });
  if (!asked) done(no_window());
}

// The comparison is exact: "default" gives the plain title, while "Default" or "work" is written
// into the profile title.
std::string main_window_title(std::string_view profile) {
  if (profile == DEFAULT_PROFILE) return std::string(texts::WINDOW_TITLE);
  return fmt::format(fmt::runtime(texts::PROFILE_WINDOW_TITLE), profile);
}

// The close handler shares ownership of the accounts but only refers to the shell, so the shell
// must outlive it. When the tray fails, the main window has already been opened.
Result<void> open_shell(Shell& shell, const StartupOptions& options, std::shared_ptr<accounts::Accounts> accounts) {
  shell.open_main_window(!options.background, main_window_title(options.profile),
                         [&shell, accounts = std::move(accounts)] { return keep_in_background(shell, *accounts); });
  return shell.install_tray(tray_menu());
}

}  // namespace lumbrio::desktop
