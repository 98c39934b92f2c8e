// The shell over Qt's widgets and the session bus.
#include "apps/desktop/main/qt/qt_shell.h"

#include "apps/desktop/client/session/capture_protection.h"
#include "apps/desktop/main/app_identity.h"
#include "apps/desktop/main/main_log.h"
#include "apps/desktop/main/memory_trim.h"
#include "apps/desktop/main/qt/qt_dialogs.h"
#include "apps/desktop/main/qt/qt_text.h"
#include "apps/desktop/main/texts.h"
#include "apps/desktop/main/tray.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDesktopServices>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QUrl>

#include <fmt/format.h>

#include <chrono>
#include <future>

namespace lumbrio::desktop {
namespace {

// Carries out the shell's requests with Qt widgets and D-Bus. Requests that may come from other
// threads are queued to the window thread through `context_`, and whether a window still exists is
// checked when the queued step runs, not when it was asked for. One pointer, `kamera_`, stands for
// the second window, be it the call window or the camera window; its events return through
// on_kamera_event, which clears the pointer and tells the main page. Notifications go to the
// desktop's service, with the tray icon as the fallback.
const QString NOTIFY_SERVICE = QStringLiteral("org.freedesktop.Notifications");
const QString NOTIFY_PATH = QStringLiteral("/org/freedesktop/Notifications");
constexpr auto OPENER_WAIT = std::chrono::seconds(5);
constexpr int ICON_SIZE = 64;
constexpr std::chrono::milliseconds LAST_WINDOW_GRACE{2000};
// After the call window went: long enough for its page and its call's media
// to be torn down. Its video passed through this process's compositing, and
// what that freed is often below the periodic trim's bound.
constexpr std::chrono::milliseconds RELEASE_AFTER_WINDOW{10000};

// The program's icon: the application's when it has one, else a drawn mark.
QIcon program_icon() {
  if (!QApplication::windowIcon().isNull()) return QApplication::windowIcon();
  QPixmap pixmap(ICON_SIZE, ICON_SIZE);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0x2b, 0x6c, 0xb0));
  painter.setPen(Qt::NoPen);
  // The disc covers pixels 2 to 62 of 64, which leaves a clear rim for its smoothed edge.
  painter.drawEllipse(2, 2, ICON_SIZE - 4, ICON_SIZE - 4);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPixelSize(ICON_SIZE / 2);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("L"));
  return QIcon(pixmap);
}

TrayClick click_of(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger: return TrayClick::left;
    case QSystemTrayIcon::Context: return TrayClick::right;
    case QSystemTrayIcon::DoubleClick: return TrayClick::double_click;
    default: return TrayClick::other;
  }
}

bool bus_has_notifications(QDBusConnection& bus) {
  if (!bus.isConnected() || !bus.interface()) return false;
  auto* names = bus.interface();
  // A service that is not running still counts if the bus can start it on demand, since the Notify
  // call will then launch it.
  if (names->isServiceRegistered(NOTIFY_SERVICE)) return true;
  const QDBusReply<QStringList> activatable = names->activatableServiceNames();
  return activatable.isValid() && activatable.value().contains(NOTIFY_SERVICE);
}

}  // namespace

// The question is sent without waiting, so a slow notification service does not hold up the start.
// `bus_markup_` changes only when a valid answer arrives; an error leaves it as it was.
QtShell::QtShell(QWebEngineProfile* profile, bridge::Host& host) : profile_(profile), host_(host) {
  // Whether the notification service reads markup, so plain texts are escaped only then.
  auto bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  auto* watcher = new QDBusPendingCallWatcher(
      bus.asyncCall(QDBusMessage::createMethodCall(NOTIFY_SERVICE, NOTIFY_PATH, NOTIFY_SERVICE,
                                                   QStringLiteral("GetCapabilities"))),
      &context_);
  // With `context_` as both parent and context, an answer that comes after the shell has gone
  // cannot reach the captured `this`.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_, [this](QDBusPendingCallWatcher* w) {
    const QDBusPendingReply<QStringList> reply = *w;
    if (reply.isValid()) bus_markup_ = reply.value().contains(QStringLiteral("body-markup"));
    w->deleteLater();
  });
}

// The tray and the windows, and with them their pages, go before the profile.
QtShell::~QtShell() {
  // The tray icon goes before the menu because it holds only a plain pointer to it; setContextMenu
  // takes no ownership.
  tray_.reset();
  menu_.reset();
  delete kamera_;
  window_.reset();
}

// Queued even when the caller is already on the window thread, so `f` runs after the current
// handler has returned, and requests from one thread keep their order. Calls still waiting when
// `context_` is destroyed are dropped without being run.
template <class F>
void QtShell::on_window_thread(F f) {
  QMetaObject::invokeMethod(&context_, std::move(f), Qt::QueuedConnection);
}

// Makes the window at once instead of queueing, so it must be called on the window thread. With
// `visible` false the window and its page exist all the same, and main_window_state reports exists
// as true and visible as false.
void QtShell::open_main_window(bool visible, const std::string& title, CloseHandler on_close) {
  window_ = std::make_unique<MainWindow>(profile_, host_, QString::fromStdString(title), std::move(on_close), watch_);
  window_->setWindowIcon(program_icon());
  if (visible) window_->show();
}

void QtShell::show_main_window() {
  on_window_thread([this] {
    if (window_) window_->show_main_window();
  });
}

void QtShell::hide_main_window() {
  on_window_thread([this] {
    if (window_) window_->hide();
  });
}

WindowState QtShell::main_window_state() {
  // The flags are separate atomics read one after another, so a snapshot taken during a change may
  // mix old and new values.
  if (!watch_.exists) return {};
  return WindowState{
      .exists = true,
      .visible = watch_.visible,
      .focused = watch_.focused.load(),
      .minimized = watch_.minimized.load(),
  };
}

// The window system shows one kind of attention request.
void QtShell::request_attention(Attention) {
  on_window_thread([this] {
    // A duration of 0 keeps the alert up until the window is activated; Qt does nothing if it is
    // active already.
    if (window_) QApplication::alert(window_.get(), 0);
  });
}

// Clearing deletes the menu's own actions and with them their connections, so an id of the old
// menu can no longer be reported. Needs `menu_` to be set, and runs on the window thread.
void QtShell::fill_menu(const TrayMenu& menu) {
  menu_->clear();
  for (const auto& item : menu) {
    QAction* action = menu_->addAction(QString::fromStdString(item.caption));
    QObject::connect(action, &QAction::triggered, &context_,
                     [this, id = item.id] { on_tray_menu_event(*this, id); });
  }
}

Result<void> QtShell::install_tray(const TrayMenu& menu) {
  // A desktop without a tray is no failure: the icon is built all the same
  // and shows once a tray appears.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) log().warn("{}", texts::TRAY_UNAVAILABLE);
  menu_ = std::make_unique<QMenu>();
  fill_menu(menu);
  tray_ = std::make_unique<QSystemTrayIcon>(program_icon());
  tray_->setObjectName(qtext(TRAY_ICON_ID));
  tray_->setToolTip(qtext(texts::TRAY_TOOLTIP));
  tray_->setContextMenu(menu_.get());
  QObject::connect(tray_.get(), &QSystemTrayIcon::activated, &context_,
                   [this](QSystemTrayIcon::ActivationReason reason) { on_tray_icon_event(*this, click_of(reason)); });
  tray_->show();
  // Set last, so set_tray_menu refuses until the menu and the icon are both in place.
  tray_built_ = true;
  log().info("tepsi simgesi kuruldu");
  return {};
}

// Success means that the new menu was queued, not that it is already showing.
Result<void> QtShell::set_tray_menu(const TrayMenu& menu) {
  if (!tray_built_) return fail(texts::NO_TRAY);
  on_window_thread([this, menu] {
    if (menu_) fill_menu(menu);
  });
  return {};
}

void QtShell::notify_on_bus(const QString& title, const QString& body) {
  auto bus = QDBusConnection::sessionBus();
  if (!bus_has_notifications(bus)) {
    // Without a notification service the tray icon shows the message, provided it is visible; with
    // neither, the notification is lost and only logged.
    if (tray_ && tray_->isVisible()) {
      tray_->showMessage(title, body, QSystemTrayIcon::NoIcon);
    } else {
      log().warn(fmt::runtime(texts::NOTIFICATION_FAILED), texts::NO_NOTIFICATION_SERVICE);
    }
    return;
  }
  QDBusMessage notify = QDBusMessage::createMethodCall(NOTIFY_SERVICE, NOTIFY_PATH, NOTIFY_SERVICE, QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), qtext(APP_IDENTIFIER));
  // The order and types must match the service's Notify call: `0u` is an unsigned id meaning a new
  // notification, and -1 leaves the display time to the service. The body alone is escaped, since
  // the title is plain text by the standard; with markup on, "a < b" would otherwise be read as a
  // broken tag.
  notify << qtext(PRODUCT_NAME) << 0u << QString() << title << (bus_markup_ ? body.toHtmlEscaped() : body)
         << QStringList() << hints << -1;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify), &context_);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_, [](QDBusPendingCallWatcher* w) {
    if (w->isError()) log().warn(fmt::runtime(texts::NOTIFICATION_FAILED), w->error().message().toStdString());
    w->deleteLater();
  });
}

// Sent from the window thread; a failure there is logged, not answered.
Result<void> QtShell::show_notification(std::string_view title, std::string_view body) {
  // The texts are copied into the queued call, because the caller's views may be gone by the time
  // it runs.
  on_window_thread([this, t = qtext(title), b = qtext(body)] { notify_on_bus(t, b); });
  return {};
}

// No window of this desktop can be kept out of a screenshot: switching on
// fails, switching off has nothing to undo.
Result<void> QtShell::set_capture_protection(bool on) {
  // Checked before `on`, so even switching off fails while there is no main window.
  if (!watch_.exists) return fail(texts::NO_WINDOW);
  if (on) return fail(client::CAPTURE_PROTECTION_FAILED_TEXT);
  return {};
}

// The opener answers on the window thread; a caller elsewhere waits for it a
// bounded time, so a loop that has ended cannot hold a command for good.
Result<void> QtShell::open_link(const std::string& url) {
  // Strict parsing refuses a malformed link, where Qt's default mode would try to repair it.
  const QUrl link(QString::fromStdString(url), QUrl::StrictMode);
  if (!link.isValid()) return fail(texts::INVALID_LINK);
  auto open = [link] { return QDesktopServices::openUrl(link); };
  bool opened = false;
  // Waiting here on the window thread would block the very loop that has to run the queued call,
  // so the link is opened directly.
  if (QThread::currentThread() == context_.thread()) {
    opened = open();
  } else {
    // Shared with the queued call, so the promise outlives a caller that has stopped waiting. The
    // link may therefore still open after the caller was told that no answer came.
    auto answer = std::make_shared<std::promise<bool>>();
    auto result = answer->get_future();
    on_window_thread([answer, open] { answer->set_value(open()); });
    if (result.wait_for(OPENER_WAIT) != std::future_status::ready) return fail(texts::OPENER_NO_ANSWER);
    try {
      // If the queued call is destroyed unrun, its promise breaks: the wait ends as ready, and
      // get() throws instead of giving a value.
      opened = result.get();
    } catch (const std::future_error&) {
      return fail(texts::OPENER_NO_ANSWER);  // the shell went before the call ran
    }
  }
  if (!opened) return fail(texts::OPENER_FAILED);
  return {};
}

// `done` runs on the window thread: with an error if there is no main window by then, else from
// the dialog, where a cancel gives an empty list.
void QtShell::choose_paths(const FileDialog& dialog, ChosenPaths done) {
  on_window_thread([this, dialog, done = std::move(done)]() mutable {
    if (!window_) return done(fail(texts::NO_WINDOW));
    open_file_dialog(window_.get(), dialog, std::move(done));
  });
}

void QtShell::message_box(const MessageBox& box, BoxAnswer done) {
  on_window_thread([this, box, done = std::move(done)]() mutable {
    if (!window_) return done(fail(texts::NO_WINDOW));
    open_message_box(window_.get(), box, std::move(done));
  });
}

// Ends the event loop directly, without asking the windows' close handlers; `code` becomes what
// exec() returns.
void QtShell::quit(int code) {
  on_window_thread([code] { QCoreApplication::exit(code); });
}

// Does nothing, and reports nothing, when the second window has gone by the time the call runs.
template <class F>
void QtShell::on_kamera(F f) {
  on_window_thread([this, f = std::move(f)]() mutable {
    if (kamera_) f(*kamera_);
  });
}

// Call only while `kamera_` is null, else the earlier window is no longer tracked. Events may
// arrive from inside the constructor, before the pointer is assigned, which is why the handler is
// given the window itself.
void QtShell::make_kamera(KameraKind kind, const WindowSpec& shape) {
  kamera_ = new KameraWindow(profile_, host_, shape,
                             [this, kind](KameraWindow& window, WindowEvent event) { on_kamera_event(window, kind, event); });
  kamera_->setWindowIcon(program_icon());
  if (kind == KameraKind::call) call_window_.created(*kamera_);
}

// The camera window tells only that it went; the call window keeps its geometry too.
void QtShell::on_kamera_event(KameraWindow& window, KameraKind kind, WindowEvent event) {
  const EventFollow follow =
      kind == KameraKind::call ? call_window_.on_event(window, event)
                               : (event == WindowEvent::destroyed ? EventFollow::closed : EventFollow::none);
  if (follow == EventFollow::shrink_later) {
    QTimer::singleShot(SHRINK_DELAY, &context_, [this] {
      host_.hub().emit_to(bridge::KAMERA_PAGE_LABEL, SHRINK_EVENT, std::nullopt);
    });
  } else if (follow == EventFollow::closed) {
    // The pointer is cleared only if it still names this window, so a late event cannot make the
    // shell forget a newer one.
    if (kamera_ == &window) kamera_ = nullptr;
    // Deleted later because the event comes from the window's own code, which must be able to
    // return first.
    window.deleteLater();
    host_.hub().emit_to(bridge::MAIN_PAGE_LABEL, CLOSED_EVENT, std::nullopt);
    QTimer::singleShot(RELEASE_AFTER_WINDOW, &context_, [] { trim_heap(); });
    // The program went on for this window alone; the main page still hangs
    // the call up before it ends.
    if (window_ && window_->closed()) QTimer::singleShot(LAST_WINDOW_GRACE, qApp, end_if_no_window_left);
  }
}

// A second window that is already open is reused, and `video` then plays no part. `done` reports
// that the window is there, not that its page has loaded.
void QtShell::open_call_window(bool video, bool ringing, WindowDone done) {
  on_window_thread([this, video, ringing, done = std::move(done)] {
    if (kamera_) {
      reopen_call_window(*kamera_, ringing);
    } else {
      make_kamera(KameraKind::call, call_window_spec(video, ringing));
    }
    done({});
  });
}

void QtShell::set_call_window_top(bool on) {
  on_kamera([on](KameraWindow& w) { w.set_on_top(on); });
}

// `request.top` matters only on leaving the compact form; entering uses the size alone.
void QtShell::set_call_window_compact(const CompactRequest& request) {
  on_kamera([this, request](KameraWindow& w) {
    if (request.on) {
      call_window_.enter_compact(w, request.size);
    } else {
      call_window_.leave_compact(w, request.size, request.top);
    }
  });
}

void QtShell::focus_call_window() {
  on_kamera([](KameraWindow& w) { focus_window(w); });
}

void QtShell::open_camera_window(Point position, Size size, WindowDone done) {
  on_window_thread([this, position, size, done = std::move(done)] {
    if (kamera_) {
      reopen_camera_window(*kamera_, position, size);
    } else {
      make_kamera(KameraKind::camera, camera_window_spec(position, size));
    }
    done({});
  });
}

void QtShell::move_camera_window(Point position) {
  on_kamera([position](KameraWindow& w) { w.move_to(position, Unit::logical); });
}

// Only asks for the close. The pointer is cleared and the main page told when the window's
// destroyed event reaches on_kamera_event.
void QtShell::close_camera_window() {
  on_kamera([](KameraWindow& w) { w.close(); });
}

// An unknown label, or one whose window is not there, answers with an error. The main window also
// needs its native handle, which Qt makes only when the window is first shown or its id is asked
// for. Success means that the drag was requested; whether the window system took it up is not
// checked.
void QtShell::drag_window(std::string label, WindowDone done) {
  on_window_thread([this, label = std::move(label), done = std::move(done)] {
    if (label == KAMERA_LABEL && kamera_) {
      kamera_->start_drag();
    } else if (label == bridge::MAIN_PAGE_LABEL && window_ && window_->windowHandle()) {
      window_->windowHandle()->startSystemMove();
    } else {
      return done(fail(texts::NO_WINDOW));
    }
    done({});
  });
}

}  // namespace lumbrio::desktop
