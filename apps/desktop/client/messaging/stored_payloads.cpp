#include "apps/desktop/client/messaging/stored_payloads.h"

#include "proto/json_codec.h"
#include "proto/sticker_pack.h"

#include <algorithm>
#include <limits>

namespace lumbrio::client::messaging {

std::optional<std::uint32_t> ttl_of(const store::ChatMessage& message) {
  if (!message.expires_at) return std::nullopt;
  std::int64_t ms = 0;
  if (__builtin_sub_overflow(*message.expires_at, message.ts, &ms))
    ms = *message.expires_at > message.ts ? std::numeric_limits<std::int64_t>::max() : 0;
  return static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(ms / 1000, 1, std::numeric_limits<std::uint32_t>::max()));
}

proto::payload::Text text_payload(const store::ChatMessage& message) {
  proto::payload::Text text;
  text.id = message.id;
  text.to = message.conv;
  text.body = message.body;
  text.ts = message.ts;
  text.reply = message.reply;
  text.ttl = ttl_of(message);
  text.ch = message.ch;
  text.x = message.x;
  return text;
}

Result<proto::payload::Pack> pack_payload(const store::ChatMessage& message) {
  auto pack = proto::json::from_json<proto::StickerPackRef>(message.body);
  if (!pack) return pack.error();
  proto::payload::Pack out;
  out.id = message.id;
  out.to = message.conv;
  out.ts = message.ts;
  out.pack = std::move(*pack);
  return out;
}

}  // namespace lumbrio::client::messaging
