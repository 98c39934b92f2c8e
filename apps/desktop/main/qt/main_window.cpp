// The main window.
#include "apps/desktop/main/qt/main_window.h"

#include "apps/desktop/main/app_pages.h"
#include "apps/desktop/main/qt/app_page.h"
#include "apps/desktop/main/qt/bridge_object.h"
#include "apps/desktop/main/qt/web_channel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

namespace lumbrio::desktop {

MainWindow::MainWindow(QWebEngineProfile* profile, bridge::Host& host, const QString& title, CloseHandler on_close,
                       WindowWatch& watch)
    : host_(host),
      page_(new AppPage(profile, /*main_window=*/true, this)),
      view_(new QWebEngineView(this)),
      bridge_(new BridgeObject(host, QStringLiteral("main"), this)),
      on_close_(std::move(on_close)),
      watch_(watch) {
  offer_bridge(*page_, *bridge_);
  setWindowTitle(title);
  resize(WINDOW_WIDTH, WINDOW_HEIGHT);
  setMinimumSize(WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT);
  view_->setPage(page_);
  setCentralWidget(view_);
  view_->load(QUrl(QString::fromUtf8(APP_ENTRY_URL.data(), static_cast<qsizetype>(APP_ENTRY_URL.size()))));
  watch_.exists = true;
  // The web view's own child widget takes the drop (it comes with the first
  // page), so the drop is watched on its way there.
  view_->installEventFilter(this);
  for (QWidget* child : view_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->installEventFilter(this);
}

// The page goes before the profile it was made with, which outlives the window.
MainWindow::~MainWindow() {
  watch_.exists = false;
  view_->setPage(nullptr);
  delete page_;
  delete bridge_;  // detaches the page from the host
}

void MainWindow::show_main_window() {
  closed_ = false;
  show();
  setWindowState(windowState() & ~Qt::WindowMinimized);
  raise();
  activateWindow();
}

// Hidden to the tray while the program runs in the background; else the
// window closes, and the program ends once no other window is left (the
// hidden main window must not keep it, nor a closed call window end it).
void MainWindow::closeEvent(QCloseEvent* event) {
  if (on_close_ && on_close_()) {
    event->ignore();
    return;
  }
  event->accept();
  closed_ = true;
  QTimer::singleShot(0, qApp, end_if_no_window_left);
}

void end_if_no_window_left() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible()) return;
  }
  QCoreApplication::exit(0);
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::ActivationChange) update_watch();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  update_watch();
}

void MainWindow::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  update_watch();
}

// The page still gets the drop (it hides its drop zone); the paths reach it
// from the host, which alone decides what the commands may read.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_) {
    if (event->type() == QEvent::ChildAdded) {
      if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) child->installEventFilter(this);
    }
    return false;  // a drop the child left goes on to the view: seen once already
  }
  if (event->type() != QEvent::Drop) return false;
  std::vector<std::string> paths;
  for (const QUrl& url : static_cast<QDropEvent*>(event)->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  host_.files_dropped(paths);
  return false;
}

void MainWindow::update_watch() {
  watch_.visible = isVisible();
  watch_.focused = isActiveWindow();
  watch_.minimized = isMinimized();
}

}  // namespace lumbrio::desktop
