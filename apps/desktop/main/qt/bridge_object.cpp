// Everything from the host arrives on its threads and is queued to this
// object's own. Detaching waits for a delivery under way, so once the page
// is detached nothing refers to this object any more.
#include "apps/desktop/main/qt/bridge_object.h"

#include "apps/desktop/main/bridge/texts.h"
#include "apps/desktop/main/qt/qt_text.h"
#include "apps/desktop/store/base64.h"

#include <QMetaObject>

#include <fmt/format.h>

#include <cmath>
#include <string>

namespace lumbrio::desktop {
namespace {

// The base64 text of one chunk of at most UPLOAD_CHUNK_MAX_BYTES.
constexpr qsizetype CHUNK_MAX_BASE64 = static_cast<qsizetype>((UPLOAD_CHUNK_MAX_BYTES + 2) / 3 * 4);

}  // namespace

BridgeObject::BridgeObject(bridge::Host& host, QString label, QObject* parent)
    : QObject(parent), host_(host), label_(std::move(label)) {
  reattach();
}

BridgeObject::~BridgeObject() { host_.detach(page_); }

void BridgeObject::reattach() {
  if (page_) host_.detach(page_);
  page_ = host_.attach(label_.toStdString(), [this](std::string_view name, std::optional<std::string_view> payload) {
    QString event_name = qtext(name);
    QVariant value = payload ? QVariant(qtext(*payload)) : QVariant();
    QMetaObject::invokeMethod(
        this, [this, event_name, value] { Q_EMIT event(event_name, value); }, Qt::QueuedConnection);
  });
}

bridge::ReplyCallback BridgeObject::reply_to(double call) {
  return [this, call](bridge::Reply reply) {
    QString kind = qtext(bridge::kind_name(reply.kind));
    QString body = qtext(reply.body);
    QMetaObject::invokeMethod(
        this, [this, call, kind, body] { Q_EMIT answer(call, kind, body); }, Qt::QueuedConnection);
  };
}

void BridgeObject::invoke(double call, const QString& name, const QString& args_json) {
  host_.invoke(page_, name.toStdString(), bridge::JsonPayload{args_json.toStdString()}, {}, reply_to(call));
}

QString BridgeObject::openUpload(double size) {
  // A size that is no whole number of bytes is refused like one over the limit.
  const bool whole = size >= 0 && size <= static_cast<double>(bridge::RAW_BODY_MAX_BYTES) && std::floor(size) == size;
  auto upload = page_->open_upload(whole ? static_cast<std::uint64_t>(size) : bridge::RAW_BODY_MAX_BYTES + 1);
  if (!upload) return qtext(upload.error().text());
  return qtext(*upload);
}

QString BridgeObject::uploadChunk(const QString& upload, const QString& base64) {
  const QString too_big =
      qtext(fmt::format(fmt::runtime(bridge::CHUNK_TOO_BIG_TEXT), UPLOAD_CHUNK_MAX_BYTES / (1024 * 1024)));
  // The text's length first, so an oversized one is never decoded.
  if (base64.size() > CHUNK_MAX_BASE64) return too_big;
  const QByteArray ascii = base64.toLatin1();
  auto bytes = store::decode_base64(std::string_view(ascii.constData(), static_cast<std::size_t>(ascii.size())));
  if (!bytes) return qtext(bytes.error().text());
  if (bytes->size() > UPLOAD_CHUNK_MAX_BYTES) return too_big;
  auto added = page_->upload_chunk(upload.toStdString(), bytes->span());
  if (!added) return qtext(added.error().text());
  return {};
}

QString BridgeObject::emitTo(const QString& label, const QString& name, const QString& payload_json) {
  auto sent = host_.emit_to(page_, label.toStdString(), name.toStdString(), payload_json.toStdString());
  if (!sent) return qtext(sent.error().text());
  return {};
}

void BridgeObject::invokeRaw(double call, const QString& name, const QString& upload, const QString& headers_json) {
  auto reply = reply_to(call);
  auto headers = bridge::headers_from_json(headers_json.toStdString());
  if (!headers) {
    const Error error = headers.error();
    host_.refuse(page_, error.text(), std::move(reply));
    return;
  }
  host_.invoke_upload(page_, name.toStdString(), upload.toStdString(), std::move(*headers), std::move(reply));
}

}  // namespace lumbrio::desktop
