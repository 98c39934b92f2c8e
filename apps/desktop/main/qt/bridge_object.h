// The object `lumbrio` that a window's web channel offers its page: calls go
// to the bridge host, answers and events come back as signals. Uploads arrive
// as base64 chunks first, because one channel message must stay small; a raw
// answer waits in the host for one read of lumbrio://app/_raw/{id}.
#pragma once

#include "apps/desktop/main/bridge/host.h"

#include <QVariant>
#include <QObject>
#include <QString>

#include <cstddef>
#include <memory>

namespace lumbrio::desktop {

// The largest chunk (decoded) that uploadChunk takes.
inline constexpr std::size_t UPLOAD_CHUNK_MAX_BYTES = 1024 * 1024;

class BridgeObject final : public QObject {
  Q_OBJECT

 public:
  BridgeObject(bridge::Host& host, QString label, QObject* parent);
  ~BridgeObject() override;

  // A new document in the page: what the old one left is dropped.
  void reattach();

  // Call ids are the page's numbers, given back as they came.
  Q_INVOKABLE void invoke(double call, const QString& name, const QString& args_json);
  // The upload's id, or the refusal as a text.
  Q_INVOKABLE QString openUpload(double size);
  // Empty, or why the chunk (and with it the upload) failed.
  Q_INVOKABLE QString uploadChunk(const QString& upload, const QString& base64);
  Q_INVOKABLE void invokeRaw(double call, const QString& name, const QString& upload, const QString& headers_json);
  // An event for the pages labelled `label`: empty, or why it did not pass.
  Q_INVOKABLE QString emitTo(const QString& label, const QString& name, const QString& payload_json);

 Q_SIGNALS:
  // kind "ok" (JSON text), "err" (a JSON string) or "raw" (the id of the bytes).
  void answer(double call, const QString& kind, const QString& body);
  // The payload's JSON text, or null (an empty variant).
  void event(const QString& name, const QVariant& payload);

 private:
  bridge::ReplyCallback reply_to(double call);

  bridge::Host& host_;
  const QString label_;
  std::shared_ptr<bridge::HostPage> page_;
};

}  // namespace lumbrio::desktop
