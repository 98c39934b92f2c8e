// The second window, labelled "kamera": the front end's call window page (or
// the camera window) in a web view with its own command channel, whose page
// gets no media devices. It carries out the window steps of call_window.h
// and tells its owner of moves, resizes, minimising and its close.
#pragma once

#include "apps/desktop/main/bridge/host.h"
#include "apps/desktop/main/call_window.h"

#include <QWidget>

#include <functional>

class QWebEngineProfile;
class QWebEngineView;

namespace lumbrio::desktop {

class AppPage;
class BridgeObject;

class KameraWindow final : public QWidget, public WindowOps {
 public:
  // Called on the window thread; `destroyed` once, when the window closes.
  // Events may come while the window is still being made.
  using Events = std::function<void(KameraWindow&, WindowEvent)>;

  KameraWindow(QWebEngineProfile* profile, bridge::Host& host, const WindowSpec& shape, Events events);
  ~KameraWindow() override;

  void show() override;
  void restore() override;
  void focus() override;
  void set_on_top(bool on) override;
  void set_decorated(bool on) override;
  void set_min_size(Size logical) override;
  void resize(Size size, Unit unit) override;
  void move_to(Point position, Unit unit) override;
  void center() override;
  std::optional<bool> minimized() override;
  std::optional<Point> outer_position() override;
  std::optional<Size> inner_size() override;
  std::optional<WorkArea> monitor() override;

  // A system move-drag, while the pointer's button is held.
  void start_drag();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  double scale() const;
  // Window flags take effect only when the window is shown again.
  void set_flag(Qt::WindowType flag, bool on);

  AppPage* page_;
  QWebEngineView* view_;
  BridgeObject* bridge_;
  Events events_;
  bool closed_ = false;
};

}  // namespace lumbrio::desktop
