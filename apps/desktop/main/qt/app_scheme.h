// The lumbrio://app origin: GET requests for the exact paths of the embedded
// front end; anything else is not found.
#pragma once

#include <QSet>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

namespace lumbrio::desktop {

// Registers the scheme with the web engine; before the application object exists.
void register_app_scheme();

class AppSchemeHandler final : public QWebEngineUrlSchemeHandler {
 public:
  explicit AppSchemeHandler(QObject* parent);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  QSet<QString> paths_;  // "/index.html", ... as embedded
};

}  // namespace lumbrio::desktop
