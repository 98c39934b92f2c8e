// A window's page: it stays on the app origin, opens no other window, may
// write the clipboard, and gets the microphone, camera and screen only as
// the main window's page (calls live there); nothing else is granted.
#pragma once

#include <QWebEnginePage>

namespace lumbrio::desktop {

class AppPage final : public QWebEnginePage {
 public:
  AppPage(QWebEngineProfile* profile, bool main_window, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool main_frame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;

 private:
  void answer_feature(const QUrl& origin, Feature feature);

  bool main_window_;
};

}  // namespace lumbrio::desktop
