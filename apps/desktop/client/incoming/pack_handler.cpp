// A sticker pack shared as a message: stored with the pack as its body,
// which installing the pack reads back.
#include "apps/desktop/client/incoming/payload_kinds.h"

#include "apps/desktop/client/incoming/built_message.h"
#include "apps/desktop/client/incoming/landing.h"
#include "apps/desktop/client/incoming/new_message.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/store/sticker_library.h"
#include "base/text.h"
#include "proto/json_codec.h"
#include "proto/sticker_pack.h"

namespace lumbrio::client::incoming {
namespace {

namespace asio = boost::asio;
namespace pl = proto::payload;

// The record to store, or none when the pack is ignored. Blocking.
Result<std::optional<store::ChatMessage>> build_pack(Client& client, const EnvelopeContext& ctx, pl::Pack& p) {
  if (p.pack.items.size() > store::MAX_PACK_STICKERS || char_count(p.pack.name) > PACK_NAME_MAX_CHARS) return std::nullopt;
  auto post = post_of(client, ctx, p.to, std::nullopt);
  if (!post) return post.error();
  if (!*post) return std::nullopt;
  const bool group = (*post)->at.group.has_value();
  auto m = new_chat_message(std::move(p.id), std::move((*post)->at.conv), ctx.from_me,
                            proto::json::to_json(p.pack), ctx.ts, "pack");
  if (group && !ctx.from_me) m.sender = ctx.from_user;
  return std::optional<store::ChatMessage>(std::move(m));
}

}  // namespace

asio::awaitable<Result<>> handle_pack(Incoming& incoming, const EnvelopeContext& ctx, pl::Pack pack) {
  Client& client = incoming.client();
  co_return co_await store_built_message(incoming, ctx.from_user, [&] { return build_pack(client, ctx, pack); });
}

}  // namespace lumbrio::client::incoming
