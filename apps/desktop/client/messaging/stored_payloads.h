// The payloads an own stored message travels as, rebuilt from the record
// alone: a retry queues exactly what the first send queued.
#pragma once

#include "apps/desktop/store/chat_message.h"
#include "base/result.h"
#include "proto/payload.h"

namespace lumbrio::client::messaging {

// The "text" payload of a text message (its ttl from ttl_of, outbox.h).
proto::payload::Text text_payload(const store::ChatMessage& message);

// The "pack" payload of a message sharing a sticker pack (its body is the
// pack's JSON); a body that does not read is the reader's error.
Result<proto::payload::Pack> pack_payload(const store::ChatMessage& message);

}  // namespace lumbrio::client::messaging
