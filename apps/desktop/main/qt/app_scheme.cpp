// Serving the embedded front end.
#include "apps/desktop/main/qt/app_scheme.h"

#include "apps/desktop/main/app_pages.h"
#include "apps/desktop/main/main_log.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <string>

namespace lumbrio::desktop {
namespace {

const QString RESOURCE_ROOT = QStringLiteral(":/web");

QString qstring(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

void register_app_scheme() {
  QWebEngineUrlScheme scheme(QByteArray(APP_SCHEME.data(), static_cast<qsizetype>(APP_SCHEME.size())));
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

AppSchemeHandler::AppSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {
  QDirIterator it(RESOURCE_ROOT, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) paths_.insert(it.next().mid(RESOURCE_ROOT.size()));
}

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  const QString path = url.path(QUrl::FullyDecoded);
  log().debug("app isteği: {} {} ({} dosya)", job->requestMethod().toStdString(), path.toStdString(), paths_.size());
  if (job->requestMethod() != "GET" || url.host() != qstring(APP_HOST) || !paths_.contains(path)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  const std::string utf8_path = path.toStdString();
  const auto type = content_type_for(utf8_path);
  QFile file(RESOURCE_ROOT + path);
  if (!type || !file.open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  QByteArray body = file.readAll();
  if (*type == "text/html") {
    const std::string page = with_content_policy(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    body = QByteArray(page.data(), static_cast<qsizetype>(page.size()));
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(body);
  buffer->open(QIODevice::ReadOnly);
  job->reply(QByteArray(type->data(), static_cast<qsizetype>(type->size())), buffer);
}

}  // namespace lumbrio::desktop
