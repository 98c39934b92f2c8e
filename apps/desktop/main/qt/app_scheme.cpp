// Serving the embedded front end.
#include "apps/desktop/main/qt/app_scheme.h"

#include "apps/desktop/main/app_pages.h"
#include "apps/desktop/main/main_log.h"
#include "apps/desktop/main/qt/qt_text.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <algorithm>
#include <cstring>
#include <string>

namespace lumbrio::desktop {
namespace {

const QString RESOURCE_ROOT = QStringLiteral(":/web");
const QString RAW_PREFIX = QStringLiteral("/_raw/");

// Reads out of bytes that are zeroed when the reply is done with them.
class SecretDevice final : public QIODevice {
 public:
  SecretDevice(SecretBytes bytes, QObject* parent) : QIODevice(parent), bytes_(std::move(bytes)) {}
  // Random access makes pos() follow the reads; for a sequential device it stays 0, and readData()
  // would return the first bytes again and again.
  bool isSequential() const override { return false; }
  qint64 size() const override { return static_cast<qint64>(bytes_.size()); }

 protected:
  qint64 readData(char* data, qint64 max) override {
    const qint64 at = pos();
    // Cuts the read to what is left: with 10 bytes, position 8 and max 4, it copies 2.
    const qint64 n = std::min(max, size() - at);
    // -1 tells the reader that the end is reached; 0 is left for a request of no bytes before it.
    if (n <= 0) return at >= size() ? -1 : 0;
    std::memcpy(data, bytes_.view().data() + at, static_cast<std::size_t>(n));
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  SecretBytes bytes_;
};

}  // namespace

void register_app_scheme() {
  QWebEngineUrlScheme scheme(QByteArray(APP_SCHEME.data(), static_cast<qsizetype>(APP_SCHEME.size())));
  // Addresses of this syntax have a host but no port or user part, so scheme and host alone make
  // up the origin.
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
  // SecureScheme gives the pages a secure context, which the engine demands for the camera, the
  // microphone and the async clipboard. CorsEnabled lets the scheme take part in cross-origin
  // requests.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

AppSchemeHandler::AppSchemeHandler(RawAnswers raw, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), raw_(std::move(raw)) {
  // Lists the embedded files once; cutting off the root turns ":/web/index.html" into
  // "/index.html", the form requestStarted() looks up.
  QDirIterator it(RESOURCE_ROOT, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) paths_.insert(it.next().mid(RESOURCE_ROOT.size()));
}

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  // Decoded, so "/a%20b.js" meets the embedded "/a b.js". The lookup below takes whole file paths
  // only: "/" or a folder name is not found.
  const QString path = url.path(QUrl::FullyDecoded);
  // Before the log line: a raw answer's id is its one read.
  if (job->requestMethod() == "GET" && url.host() == qtext(APP_HOST) && path.startsWith(RAW_PREFIX)) {
    const std::string id = path.mid(RAW_PREFIX.size()).toStdString();
    serve_raw(job, id);
    return;
  }
  log().debug("app isteği: {} {} ({} dosya)", job->requestMethod().toStdString(), path.toStdString(), paths_.size());
  if (job->requestMethod() != "GET" || url.host() != qtext(APP_HOST) || !paths_.contains(path)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  const std::string utf8_path = path.toStdString();
  const auto type = content_type_for(utf8_path);
  QFile file(RESOURCE_ROOT + path);
  // An embedded file whose type content_type_for() does not know is refused like a missing one.
  if (!type || !file.open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  QByteArray body = file.readAll();
  // Only HTML passes through with_content_policy(); other files go out byte for byte.
  if (*type == "text/html") {
    const std::string page = with_content_policy(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    body = QByteArray(page.data(), static_cast<qsizetype>(page.size()));
  }
  // The engine reads the reply after this method has returned, so the buffer cannot be a local. As
  // the job's child it lives until the job is deleted.
  auto* buffer = new QBuffer(job);
  buffer->setData(body);
  buffer->open(QIODevice::ReadOnly);
  job->reply(QByteArray(type->data(), static_cast<qsizetype>(type->size())), buffer);
}

void AppSchemeHandler::serve_raw(QWebEngineUrlRequestJob* job, std::string_view id) {
  // Asking uses the id up, so a second request for it ends as not found. The handler may also have
  // been made without a source of raw answers.
  auto bytes = raw_ ? raw_(id) : std::nullopt;
  if (!bytes) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The bytes move into the device, which belongs to the job and goes with it.
  auto* device = new SecretDevice(std::move(*bytes), job);
  device->open(QIODevice::ReadOnly);
  job->reply(QByteArrayLiteral("application/octet-stream"), device);
}

}  // namespace lumbrio::desktop
