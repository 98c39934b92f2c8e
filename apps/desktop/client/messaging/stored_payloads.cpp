/*
 * Copies a stored message's fields into the payload for its conversation, whose id `conv` becomes
 * the addressee `to`. A text's body is copied as it stands and cannot fail; a pack's body has to
 * be parsed first, so only that one returns a Result.
 */
#include "apps/desktop/client/messaging/stored_payloads.h"

#include "apps/desktop/client/messaging/outbox.h"
#include "proto/json_codec.h"
#include "proto/sticker_pack.h"

namespace lumbrio::client::messaging {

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
  auto pack = proto::StickerPackRef::from_slice(message.body);
  if (!pack) return pack.error();
  proto::payload::Pack out;
  out.id = message.id;
  out.to = message.conv;
  out.ts = message.ts;
  out.pack = std::move(*pack);
  return out;
}

}  // namespace lumbrio::client::messaging
