// The navigation lock: a foreign page in the window would get the command
// channel and decrypted content.
#include "apps/desktop/main/qt/app_page.h"

#include "apps/desktop/main/app_pages.h"
#include "apps/desktop/main/main_log.h"

#include <QUrl>
#include <QWebEngineSettings>

namespace lumbrio::desktop {

AppPage::AppPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
  // "Kopyala" writes through the async clipboard; reading it (paste from
  // script) stays off.
  settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
  settings()->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
  connect(this, &QWebEnginePage::featurePermissionRequested, this,
          [this](const QUrl& origin, QWebEnginePage::Feature feature) {
            setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
          });
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
  if (is_app_url(url.scheme().toStdString(), url.host().toStdString())) return true;
  log().warn("uygulama dışına geçiş engellendi: {}", url.scheme().toStdString());
  return false;
}

QWebEnginePage* AppPage::createWindow(WebWindowType) { return nullptr; }

}  // namespace lumbrio::desktop
