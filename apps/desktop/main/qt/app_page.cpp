// The navigation lock: a foreign page in the window would get the command
// channel and decrypted content. Feature requests go through the pages'
// policy (`grants_feature`), which knows nothing of Qt.
#include "apps/desktop/main/qt/app_page.h"

#include "apps/desktop/main/app_pages.h"
#include "apps/desktop/main/main_log.h"

#include <QUrl>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace lumbrio::desktop {
namespace {

// A feature without a case of its own is judged as notifications. One that Qt adds later therefore
// gets the answer notifications get until it has its own case here and in PageFeature.
PageFeature page_feature(QWebEnginePage::Feature feature) {
  switch (feature) {
    case QWebEnginePage::MediaAudioCapture:
      return PageFeature::microphone;
    case QWebEnginePage::MediaVideoCapture:
      return PageFeature::camera;
    case QWebEnginePage::MediaAudioVideoCapture:
      return PageFeature::microphone_and_camera;
    case QWebEnginePage::DesktopVideoCapture:
      return PageFeature::screen;
    case QWebEnginePage::DesktopAudioVideoCapture:
      return PageFeature::screen_with_audio;
    case QWebEnginePage::Geolocation:
      return PageFeature::location;
    case QWebEnginePage::MouseLock:
      return PageFeature::pointer_lock;
    case QWebEnginePage::Notifications:
    default:
      return PageFeature::notifications;
  }
}

}  // namespace

AppPage::AppPage(QWebEngineProfile* profile, bool main_window, QObject* parent)
    : QWebEnginePage(profile, parent), main_window_(main_window) {
  // "Kopyala" writes through the async clipboard; reading it (paste from
  // script) stays off.
  settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
  settings()->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
  // The engine only asks through this signal and waits for setFeaturePermission(), so without the
  // connection a page's request would stay unanswered.
  connect(this, &QWebEnginePage::featurePermissionRequested, this, &AppPage::answer_feature);
}

// The policy sees the asking origin, not the page's own address, along with the kind of window and
// whether a view shows this page at the moment of the request.
void AppPage::answer_feature(const QUrl& origin, Feature feature) {
  const std::string scheme = origin.scheme().toStdString();
  const std::string host = origin.host().toStdString();
  const bool granted = grants_feature({.feature = page_feature(feature),
                                       .scheme = scheme,
                                       .host = host,
                                       .main_window = main_window_,
                                       .view_present = QWebEngineView::forPage(this) != nullptr});
  if (!granted) log().info("sayfa izni reddedildi: {} ({}://{})", static_cast<int>(feature), scheme, host);
  // Runs for a refusal too, so the page's script gets its error instead of waiting. The origin and
  // feature go back as they came, since Qt matches the answer to the request by them.
  setFeaturePermission(origin, feature, granted ? PermissionGrantedByUser : PermissionDeniedByUser);
}

// Returning false cancels the navigation and leaves the current document in place. The unnamed
// last parameter tells main frame from subframe; ignoring it holds embedded frames to the same
// rule. The log line names the scheme alone, so the blocked address's path and query stay out of
// the log.
bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
  if (is_app_url(url.scheme().toStdString(), url.host().toStdString())) return true;
  log().warn("uygulama dışına geçiş engellendi: {}", url.scheme().toStdString());
  return false;
}

// With no page returned, the engine drops the request, so window.open() and links that ask for a
// new window open nothing.
QWebEnginePage* AppPage::createWindow(WebWindowType) { return nullptr; }

}  // namespace lumbrio::desktop
