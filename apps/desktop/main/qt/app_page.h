// The main window's page: it stays on the app origin, opens no other window,
// may write the clipboard, and is granted no device or other permission.
#pragma once

#include <QWebEnginePage>

namespace lumbrio::desktop {

class AppPage final : public QWebEnginePage {
 public:
  AppPage(QWebEngineProfile* profile, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
};

}  // namespace lumbrio::desktop
