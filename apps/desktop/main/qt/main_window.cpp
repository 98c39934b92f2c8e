// The main window.
#include "apps/desktop/main/qt/main_window.h"

#include "apps/desktop/main/app_pages.h"
#include "apps/desktop/main/qt/app_page.h"
#include "apps/desktop/main/qt/bridge_object.h"
#include "apps/desktop/main/qt/web_channel.h"

#include <QUrl>
#include <QWebEngineView>

namespace lumbrio::desktop {

MainWindow::MainWindow(QWebEngineProfile* profile, bridge::Host& host, const QString& title)
    : page_(new AppPage(profile, this)),
      view_(new QWebEngineView(this)),
      bridge_(new BridgeObject(host, QStringLiteral("main"), this)) {
  offer_bridge(*page_, *bridge_);
  setWindowTitle(title);
  resize(WINDOW_WIDTH, WINDOW_HEIGHT);
  setMinimumSize(WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT);
  view_->setPage(page_);
  setCentralWidget(view_);
  view_->load(QUrl(QString::fromUtf8(APP_ENTRY_URL.data(), static_cast<qsizetype>(APP_ENTRY_URL.size()))));
}

// The page goes before the profile it was made with, which outlives the window.
MainWindow::~MainWindow() {
  view_->setPage(nullptr);
  delete page_;
  delete bridge_;  // detaches the page from the host
}

void MainWindow::show_main_window() {
  show();
  setWindowState(windowState() & ~Qt::WindowMinimized);
  raise();
  activateWindow();
}

}  // namespace lumbrio::desktop
