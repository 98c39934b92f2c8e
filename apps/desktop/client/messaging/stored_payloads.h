// The payloads an own stored message travels as, rebuilt from the record
// alone: a retry queues exactly what the first send queued.
#pragma once

#include "apps/desktop/store/chat_message.h"
#include "base/result.h"
#include "proto/payload.h"

#include <cstdint>
#include <optional>

namespace lumbrio::client::messaging {

// The disappearing time left at the message's own time, in whole seconds:
// (expiresAt - ts) / 1000, at least 1 and at most the field's range; none
// without a deadline.
std::optional<std::uint32_t> ttl_of(const store::ChatMessage& message);

// The "text" payload of a text message.
proto::payload::Text text_payload(const store::ChatMessage& message);

// The "pack" payload of a message sharing a sticker pack (its body is the
// pack's JSON); a body that does not read is the reader's error.
Result<proto::payload::Pack> pack_payload(const store::ChatMessage& message);

}  // namespace lumbrio::client::messaging
