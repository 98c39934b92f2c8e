/*
 * Plays the desktop shell without a window system: requests are written down as text lines, and
 * results come from flags and answers set beforehand. State sits behind one mutex_ that is not
 * recursive, so methods change it in a short inner scope and call record() or a callback only
 * after the lock is released. Dialogs and boxes go through ask(), which pairs them with
 * answer_dialog() in whichever order the two come. The call window and the camera window share the
 * single kamera_ flag, and kamera_gone() is where it is cleared.
 */
#include "tests/headless/recording_shell.h"

#include "apps/desktop/main/main_log.h"
#include "apps/desktop/main/texts.h"
#include "proto/json_writer.h"

namespace lumbrio::headless {

// The inner scope frees mutex_ before record() locks it again. Opening again replaces the close
// handler and the visible flag but leaves the rest of state_ as it was.
void RecordingShell::open_main_window(bool visible, const std::string& title, desktop::CloseHandler on_close) {
  {
    std::lock_guard lock(mutex_);
    window_ = true;
    state_.visible = visible;
    on_close_ = std::move(on_close);
  }
  record(std::string("open_main_window ") + (visible ? "visible " : "hidden ") + title);
}

// Showing and hiding are only recorded; main_window_state() goes on reporting what
// open_main_window() or set_window() last stored.
void RecordingShell::show_main_window() { record("show_main_window"); }

void RecordingShell::hide_main_window() { record("hide_main_window"); }

desktop::WindowState RecordingShell::main_window_state() {
  std::lock_guard lock(mutex_);
  // Before open_main_window() the answer is a default WindowState, even if set_window() was called
  // already.
  if (!window_) return {};
  return state_;
}

void RecordingShell::request_attention(desktop::Attention kind) {
  record(kind == desktop::Attention::critical ? "attention critical" : "attention informational");
}

// Joins the items as id=caption with commas, so items a and b captioned A and B give "a=A,b=B"; an
// empty menu gives an empty string.
std::string RecordingShell::menu_text(const desktop::TrayMenu& menu) {
  std::string text;
  for (const auto& item : menu) text += (text.empty() ? "" : ",") + item.id + "=" + item.caption;
  return text;
}

Result<void> RecordingShell::install_tray(const desktop::TrayMenu& menu) {
  {
    std::lock_guard lock(mutex_);
    tray_ = true;
  }
  record("tray " + menu_text(menu));
  return {};
}

Result<void> RecordingShell::set_tray_menu(const desktop::TrayMenu& menu) {
  {
    std::lock_guard lock(mutex_);
    // A refused call returns before record(), so it leaves no line in calls().
    if (!tray_) return fail(desktop::texts::NO_TRAY);
  }
  record("tray_menu " + menu_text(menu));
  return {};
}

// The request is recorded even when it is set to fail, and the failure repeats until
// fail_notifications() is given nullopt.
Result<void> RecordingShell::show_notification(std::string_view title, std::string_view body) {
  record_window("notification " + std::string(title) + " | " + std::string(body));
  std::lock_guard lock(mutex_);
  if (notification_failure_) return fail(*notification_failure_);
  return {};
}

Result<void> RecordingShell::set_capture_protection(bool on) {
  {
    std::lock_guard lock(mutex_);
    // Refused without a line in calls() while no main window has been opened.
    if (!window_) return fail(desktop::texts::NO_WINDOW);
  }
  record(on ? "capture_protection on" : "capture_protection off");
  return {};
}

Result<void> RecordingShell::open_link(const std::string& url) {
  record("open_link " + url);
  std::lock_guard lock(mutex_);
  if (link_failure_) return fail(*link_failure_);
  return {};
}

namespace {

std::string_view kind_name(desktop::FileDialog::Kind kind) {
  switch (kind) {
    case desktop::FileDialog::Kind::open_one: return "open_one";
    case desktop::FileDialog::Kind::open_many: return "open_many";
    case desktop::FileDialog::Kind::save: return "save";
  }
  return "";
}

}  // namespace

// Builds the log line and the JSON in one pass. A save dialog titled T with the filter Images
// (png, jpg) and the name a.png logs "dialog save T | Images: png,jpg | a.png". The JSON carries
// "name" for each kind, the log line only for a save.
void RecordingShell::choose_paths(const desktop::FileDialog& dialog, desktop::ChosenPaths done) {
  std::string call = "dialog " + std::string(kind_name(dialog.kind)) + " " + dialog.title;
  proto::json::Writer w;
  w.begin_object();
  w.key("kind");
  w.string(kind_name(dialog.kind));
  w.key("title");
  w.string(dialog.title);
  w.key("filters");
  w.begin_array();
  for (const auto& f : dialog.filters) {
    std::string extensions;
    w.begin_object();
    w.key("name");
    w.string(f.name);
    w.key("extensions");
    w.begin_array();
    for (const auto& e : f.extensions) {
      w.string(e);
      extensions += (extensions.empty() ? "" : ",") + e;
    }
    w.end_array();
    w.end_object();
    call += " | " + f.name + ": " + extensions;
  }
  w.end_array();
  w.key("name");
  w.string(dialog.proposed_name);
  w.end_object();
  if (dialog.kind == desktop::FileDialog::Kind::save) call += " | " + dialog.proposed_name;
  const bool one = dialog.kind != desktop::FileDialog::Kind::open_many;
  ask(std::move(call), std::move(w).take(), [done = std::move(done), one](DialogAnswer a) {
    // A dialog for one file takes the first path of a longer answer; an empty list stays empty and
    // means cancelled.
    if (one && a.paths.size() > 1) a.paths.resize(1);
    done(std::move(a.paths));
  });
}

void RecordingShell::message_box(const desktop::MessageBox& box, desktop::BoxAnswer done) {
  const std::string_view kind = box.ok_cancel ? "confirm" : "alert";
  proto::json::Writer w;
  w.begin_object();
  w.key("kind");
  w.string(kind);
  w.key("title");
  w.string(box.title);
  w.key("text");
  w.string(box.text);
  // The "ok" key and the bracketed suffix appear only when the box names its own button, as in
  // "box confirm T | Text [Delete]"; the answer's paths are ignored.
  if (!box.ok_text.empty()) {
    w.key("ok");
    w.string(box.ok_text);
  }
  w.end_object();
  const std::string ok = box.ok_text.empty() ? "" : " [" + box.ok_text + "]";
  ask("box " + std::string(kind) + " " + box.title + " | " + box.text + ok, std::move(w).take(),
      [done = std::move(done)](DialogAnswer a) { done(a.ok); });
}

// Takes the oldest queued answer or parks the callback, so answers_ and waiting_ are never both
// filled. The callback is parked before the listener is told, so a listener that calls
// answer_dialog() at once finds it waiting. With an answer already queued, the callback runs
// before ask() returns.
void RecordingShell::ask(std::string call, const std::string& json, Waiting waiting) {
  record(std::move(call));
  std::optional<DialogAnswer> answer;
  std::function<void(const std::string&)> told;
  {
    std::lock_guard lock(mutex_);
    told = told_;
    if (answers_.empty()) {
      waiting_.push_back(std::move(waiting));
    } else {
      answer = std::move(answers_.front());
      answers_.pop_front();
    }
  }
  if (told) told(json);
  if (answer) waiting(std::move(*answer));
}

// The other half of ask(): the oldest waiting dialog gets the answer on this thread, or the answer
// is kept for the next one. The callback runs with mutex_ free, so it may ask again.
void RecordingShell::answer_dialog(DialogAnswer answer) {
  Waiting waiting;
  {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) {
      answers_.push_back(std::move(answer));
      return;
    }
    waiting = std::move(waiting_.front());
    waiting_.pop_front();
  }
  waiting(std::move(answer));
}

void RecordingShell::on_asked(std::function<void(const std::string& json)> told) {
  std::lock_guard lock(mutex_);
  told_ = std::move(told);
}

void RecordingShell::quit(int code) { record("quit " + std::to_string(code)); }

namespace {

std::string flag(bool on) { return on ? "true" : "false"; }

}  // namespace

// The listener hears the call before it enters calls_, so calls() may not show it yet at that
// moment.
void RecordingShell::record_window(std::string call) {
  std::function<void(const std::string&)> told;
  {
    std::lock_guard lock(mutex_);
    told = told_window_;
  }
  if (told) told(call);
  record(std::move(call));
}

void RecordingShell::open_kamera(std::string call, desktop::WindowDone done) {
  record_window(std::move(call));
  bool opened = false;
  {
    std::lock_guard lock(mutex_);
    // A window that is already open stays open, so opening again succeeds even after
    // allow_windows(false). The request is recorded whether or not it succeeds.
    if (windows_allowed_) kamera_ = true;
    opened = kamera_;
  }
  done(opened ? Result<void>() : fail(desktop::texts::WINDOW_NOT_OPENED));
}

void RecordingShell::open_call_window(bool video, bool ringing, desktop::WindowDone done) {
  open_kamera("call_window_open video=" + flag(video) + " ringing=" + flag(ringing), std::move(done));
}

void RecordingShell::set_call_window_top(bool on) { record_window("call_window_top on=" + flag(on)); }

void RecordingShell::set_call_window_compact(const desktop::CompactRequest& request) {
  record_window("call_window_compact on=" + flag(request.on) + " w=" + std::to_string(request.size.width) +
                " h=" + std::to_string(request.size.height) + " top=" + flag(request.top));
}

void RecordingShell::focus_call_window() { record_window("call_window_focus"); }

void RecordingShell::open_camera_window(desktop::Point position, desktop::Size size, desktop::WindowDone done) {
  open_kamera("camera_window_open x=" + std::to_string(position.x) + " y=" + std::to_string(position.y) +
                  " w=" + std::to_string(size.width) + " h=" + std::to_string(size.height),
              std::move(done));
}

void RecordingShell::move_camera_window(desktop::Point position) {
  record_window("camera_window_move x=" + std::to_string(position.x) + " y=" + std::to_string(position.y));
}

void RecordingShell::close_camera_window() {
  // Recorded first, so calls() shows "camera_window_close" before the "kamera_closed" that follows
  // if the window was open.
  record_window("camera_window_close");
  kamera_gone();
}

void RecordingShell::kamera_page_closed() { kamera_gone(); }

void RecordingShell::kamera_gone() {
  std::function<void(std::string_view, std::string_view)> send;
  {
    std::lock_guard lock(mutex_);
    // Testing and clearing the flag under one lock makes the closing count once: when
    // close_camera_window() is followed by kamera_page_closed(), the second call returns here and
    // sends no event.
    if (!kamera_) return;
    kamera_ = false;
    send = send_event_;
  }
  record_window("kamera_closed");
  if (send) send("main", desktop::CLOSED_EVENT);
}

void RecordingShell::drag_window(std::string label, desktop::WindowDone done) {
  record_window("window_drag " + label);
  bool there = false;
  {
    std::lock_guard lock(mutex_);
    // A label that is neither the kamera's nor "main" counts as no window, and so does a known one
    // whose window is not open.
    there = label == desktop::KAMERA_LABEL ? kamera_ : label == "main" && window_;
  }
  done(there ? Result<void>() : fail(desktop::texts::NO_WINDOW));
}

// Affects later opens only; an open kamera window is not closed by it.
void RecordingShell::allow_windows(bool on) {
  std::lock_guard lock(mutex_);
  windows_allowed_ = on;
}

void RecordingShell::on_window_event(std::function<void(std::string_view label, std::string_view event)> send) {
  std::lock_guard lock(mutex_);
  send_event_ = std::move(send);
}

void RecordingShell::on_window(std::function<void(const std::string& call)> told) {
  std::lock_guard lock(mutex_);
  told_window_ = std::move(told);
}

std::vector<std::string> RecordingShell::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void RecordingShell::clear() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

// The handler is copied out and stays stored, so a close can be asked repeatedly; without a
// handler the answer is false.
bool RecordingShell::request_close() {
  desktop::CloseHandler handler;
  {
    std::lock_guard lock(mutex_);
    handler = on_close_;
  }
  return handler ? handler() : false;
}

void RecordingShell::set_window(desktop::WindowState state) {
  std::lock_guard lock(mutex_);
  state_ = state;
}

void RecordingShell::fail_notifications(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  notification_failure_ = std::move(text);
}

void RecordingShell::fail_links(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  link_failure_ = std::move(text);
}

// Locks mutex_ itself, so the caller must not hold it. Logging comes first because the text is
// then moved into calls_.
void RecordingShell::record(std::string call) {
  desktop::log().info("kabuk: {}", call);
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

}  // namespace lumbrio::headless
