// The kamera window over Qt's widgets. Qt measures in device-independent
// pixels, the rules in the window system's: the screen's pixel ratio is the
// scale between them.
#include "apps/desktop/main/qt/kamera_window.h"

#include "apps/desktop/main/qt/app_page.h"
#include "apps/desktop/main/qt/bridge_object.h"
#include "apps/desktop/main/qt/qt_text.h"
#include "apps/desktop/main/qt/web_channel.h"

#include <QCloseEvent>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWindow>

#include <cmath>

namespace lumbrio::desktop {
namespace {

// Rounds to the nearest pixel, so a round trip can be one off: at scale 1.5, 100 physical pixels
// become 67 logical ones, and those become 101.
int to_logical(double value, double scale) { return static_cast<int>(std::lround(value / scale)); }
std::int32_t to_physical(int value, double scale) { return static_cast<std::int32_t>(std::lround(value * scale)); }

}  // namespace

KameraWindow::KameraWindow(QWebEngineProfile* profile, bridge::Host& host, const WindowSpec& shape, Events events)
    : page_(new AppPage(profile, /*main_window=*/false, this)),
      view_(new QWebEngineView(this)),
      bridge_(new BridgeObject(host, qtext(KAMERA_LABEL), this)),
      events_(std::move(events)) {
  // Comes before the load below, so the first document already finds the bridge.
  offer_bridge(*page_, *bridge_);
  setWindowTitle(qtext(call_window_title()));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  view_->setPage(page_);
  set_min_size(shape.min_size);
  // The shape's size and position are taken as device-independent pixels, without scaling. The
  // QWidget:: prefix picks Qt's method over this class's own resize().
  QWidget::resize(static_cast<int>(shape.size.width), static_cast<int>(shape.size.height));
  if (shape.position) QWidget::move(shape.position->x, shape.position->y);
  // Set directly rather than through set_flag(), since the window is not shown yet and there is no
  // visibility to restore.
  setWindowFlag(Qt::WindowStaysOnTopHint, shape.on_top);
  view_->load(QUrl(qtext(KAMERA_ENTRY_URL)));
  QWidget::show();
}

// The page goes before the profile it was made with, which outlives the window.
KameraWindow::~KameraWindow() {
  // Takes the page out of the view first, so the view holds no pointer to it once it is deleted.
  // Left to Qt, the children would be deleted only after this destructor's body.
  view_->setPage(nullptr);
  delete page_;
  delete bridge_;  // detaches the page from the host
}

double KameraWindow::scale() const {
  const QScreen* s = screen();
  // Without a screen a scale of 1 keeps the conversions defined.
  return s ? s->devicePixelRatio() : 1.0;
}

void KameraWindow::set_flag(Qt::WindowType flag, bool on) {
  // Changing a flag hides and re-creates the window, so a call that changes nothing stops here.
  if (windowFlags().testFlag(flag) == on) return;
  // Read before the change, because setWindowFlag() hides the widget; a window that was hidden
  // stays hidden.
  const bool visible = isVisible();
  setWindowFlag(flag, on);
  if (visible) QWidget::show();
}

void KameraWindow::show() { QWidget::show(); }
// Clears the minimised bit alone, so a maximised window comes back maximised.
void KameraWindow::restore() { setWindowState(windowState() & ~Qt::WindowMinimized); }
void KameraWindow::focus() {
  raise();
  activateWindow();
}
void KameraWindow::set_on_top(bool on) { set_flag(Qt::WindowStaysOnTopHint, on); }
// Inverted, since Qt's flag stands for the missing frame.
void KameraWindow::set_decorated(bool on) { set_flag(Qt::FramelessWindowHint, !on); }
void KameraWindow::set_min_size(Size s) { setMinimumSize(static_cast<int>(s.width), static_cast<int>(s.height)); }

void KameraWindow::resize(Size s, Unit unit) {
  if (unit == Unit::logical) return QWidget::resize(static_cast<int>(s.width), static_cast<int>(s.height));
  // Other units are physical pixels and are divided by the scale: 1200 at scale 1.5 asks Qt for
  // 800.
  QWidget::resize(to_logical(s.width, scale()), to_logical(s.height, scale()));
}

void KameraWindow::move_to(Point p, Unit unit) {
  if (unit == Unit::logical) return QWidget::move(p.x, p.y);
  QWidget::move(to_logical(p.x, scale()), to_logical(p.y, scale()));
}

void KameraWindow::center() {
  const QScreen* s = screen();
  if (!s) return;
  // The frame rectangle includes the title bar and borders, and QWidget::move() places the frame's
  // corner, so the window is centred as the user sees it, within the area that panels leave free.
  QRect frame = frameGeometry();
  frame.moveCenter(s->availableGeometry().center());
  QWidget::move(frame.topLeft());
}

std::optional<bool> KameraWindow::minimized() { return isMinimized(); }

std::optional<Point> KameraWindow::outer_position() {
  // The position is that of the frame, while inner_size() measures the content without it; both
  // are given in physical pixels.
  const QPoint at = frameGeometry().topLeft();
  return Point{to_physical(at.x(), scale()), to_physical(at.y(), scale())};
}

std::optional<Size> KameraWindow::inner_size() {
  const QSize s = size();
  return Size{static_cast<std::uint32_t>(to_physical(s.width(), scale())),
              static_cast<std::uint32_t>(to_physical(s.height(), scale()))};
}

std::optional<WorkArea> KameraWindow::monitor() {
  const QScreen* s = screen();
  if (!s) return std::nullopt;
  // Position and size use the same ratio as the returned scale, so a caller can convert back: an
  // area 1920 wide at scale 2 is reported as 3840.
  const double k = s->devicePixelRatio();
  const QRect area = s->availableGeometry();
  return WorkArea{.position = {to_physical(area.x(), k), to_physical(area.y(), k)},
                  .size = {static_cast<std::uint32_t>(to_physical(area.width(), k)),
                           static_cast<std::uint32_t>(to_physical(area.height(), k))},
                  .scale = k};
}

void KameraWindow::start_drag() {
  // The window system carries out the drag itself. Before the native window exists there is no
  // handle, and the call does nothing.
  if (QWindow* w = windowHandle()) w->startSystemMove();
}

void KameraWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  if (closed_) return;
  // Set before the callback, so a close that the callback triggers does not report destroyed
  // twice, and later move, resize and state events stay silent.
  closed_ = true;
  events_(*this, WindowEvent::destroyed);
}

void KameraWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Minimising changes the state without a resize.
  if (event->type() == QEvent::WindowStateChange && !closed_) events_(*this, WindowEvent::resized);
}

void KameraWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // Moves made by move_to() and center() arrive here as well as the user's, so the receiver must
  // expect events caused by its own calls.
  if (!closed_) events_(*this, WindowEvent::moved);
}

void KameraWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Likewise reached through resize(), not only when the user drags an edge.
  if (!closed_) events_(*this, WindowEvent::resized);
}

}  // namespace lumbrio::desktop
