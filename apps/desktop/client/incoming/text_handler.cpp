// An incoming text: expiry, conversation and group rights, the cleaned
// record, then the one storing path.
#include "apps/desktop/client/incoming/message_kinds.h"

#include "apps/desktop/client/incoming/new_message.h"
#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/messaging/send_text.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/blocking.h"
#include "base/saturating.h"
#include "base/text.h"
#include "proto/group_access.h"

namespace lumbrio::client::incoming {
namespace {

namespace asio = boost::asio;
namespace pl = proto::payload;

std::optional<messaging::Recipients> member_ids(const std::optional<store::GroupInfo>& group) {
  if (!group) return std::nullopt;
  messaging::Recipients ids;
  for (const auto& m : group->state.members) ids.push_back(m.user);
  return ids;
}

// The record to store, or none when the text is ignored. Blocking.
Result<std::optional<store::ChatMessage>> build_text(Client& client, const EnvelopeContext& ctx, pl::Text& t) {
  const std::int64_t now = now_ms(client);
  const auto expires = expiry_of(t.ttl, ctx.ts);
  if (expires && now >= *expires) return std::nullopt;
  std::string conv = messaging::incoming_conv_id(ctx.from_me, ctx.from_user, t.to);
  if (conv == ctx.me.user_id) return std::nullopt;

  const bool group_conv = proto::is_group_id(conv);
  std::optional<store::GroupInfo> group;
  if (group_conv) {
    auto found = messaging::load_group_for_sender(client, ctx.me.user_id, ctx.from_user, conv);
    if (!found) return found.error();
    if (!*found) return std::nullopt;
    group = std::move(*found);
  }
  std::optional<std::string> ch = group_conv ? std::move(t.ch) : std::nullopt;
  if (group) {
    const std::optional<std::string_view> channel = ch ? std::optional<std::string_view>(*ch) : std::nullopt;
    if (!ctx.from_me && !proto::may_post(group->state, ctx.from_user, channel, ctx.ts)) return std::nullopt;
    if (!proto::may_view(group->state, ctx.me.user_id, channel)) return std::nullopt;
  }

  auto m = new_chat_message(std::move(t.id), std::move(conv), ctx.from_me,
                            std::string(cut_chars(t.body, INCOMING_TEXT_MAX_CHARS)), ctx.ts, "text");
  m.ch = std::move(ch);
  if (t.reply) {
    t.reply->snippet = std::string(cut_chars(t.reply->snippet, INCOMING_SNIPPET_MAX_CHARS));
    m.reply = std::move(t.reply);
  }
  m.expires_at = expires;
  const auto members = member_ids(group);
  if (t.x) m.x = messaging::clean_text_extra(std::move(*t.x), members, now);
  if (group) {
    if (ctx.from_me)
      messaging::recipient_set(m, members, ctx.me.user_id);
    else
      m.sender = ctx.from_user;
  }
  return std::optional<store::ChatMessage>(std::move(m));
}

}  // namespace

std::optional<std::int64_t> expiry_of(std::optional<std::uint32_t> ttl, std::int64_t ts) {
  if (!ttl || *ttl == 0 || *ttl > MAX_TTL_SECS) return std::nullopt;
  return saturating_add(ts, static_cast<std::int64_t>(*ttl) * 1000);
}

asio::awaitable<Result<>> handle_text(Incoming& incoming, const EnvelopeContext& ctx, pl::Text text) {
  Client& client = incoming.client();
  auto built = co_await net::run_blocking(client.blocking, [&] { return build_text(client, ctx, text); });
  if (!built) co_return built.error();
  if (!*built) co_return Result<>();
  auto stored = co_await on_incoming_message(incoming, std::move(**built), ctx.from_user);
  if (!stored) co_return stored.error();
  co_return Result<>();
}

}  // namespace lumbrio::client::incoming
