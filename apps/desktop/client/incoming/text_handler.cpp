// An incoming text: expiry, conversation and group rights, the cleaned
// record, then the one storing path; a planned call also becomes a reminder.
#include "apps/desktop/client/incoming/message_kinds.h"

#include "apps/desktop/client/incoming/landing.h"
#include "apps/desktop/client/incoming/new_message.h"
#include "apps/desktop/client/messaging/send_text.h"
#include "apps/desktop/client/scheduled/schedule_message.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/blocking.h"
#include "base/saturating.h"
#include "proto/group_access.h"
#include "base/text.h"

namespace lumbrio::client::incoming {
namespace {

namespace asio = boost::asio;
namespace pl = proto::payload;

// The record to store, or none when the text is ignored. Blocking for a
// group text (its landing reads the group).
Result<std::optional<store::ChatMessage>> build_text(Client& client, const EnvelopeContext& ctx, pl::Text& t) {
  const std::int64_t now = now_ms(client);
  const auto expires = expiry_of(t.ttl, ctx.ts);
  if (expires && now >= *expires) return std::nullopt;
  auto post = post_of(client, ctx, t.to, std::move(t.ch));
  if (!post) return post.error();
  if (!*post) return std::nullopt;

  auto m = new_chat_message(std::move(t.id), (*post)->at.conv, ctx.from_me,
                            std::string(cut_chars(t.body, INCOMING_TEXT_MAX_CHARS)), ctx.ts, "text");
  m.ch = (*post)->ch;
  if (t.reply) {
    t.reply->snippet = std::string(cut_chars(t.reply->snippet, INCOMING_SNIPPET_MAX_CHARS));
    m.reply = std::move(t.reply);
  }
  m.expires_at = expires;
  if (t.x) m.x = messaging::clean_text_extra(std::move(*t.x), member_ids((*post)->at.group), now);
  address_new(m, ctx, **post);
  return std::optional<store::ChatMessage>(std::move(m));
}

// The reminder of a planned call; the reminder list's own refusals drop it.
asio::awaitable<void> remind_of_plan(Incoming& incoming, const store::ChatMessage& m) {
  if (!incoming.schedules || !m.x || !m.x->plan) co_return;
  scheduled::Reminder reminder{
      .id = m.id, .conv = m.conv, .at = m.x->plan->at, .text = m.body, .call = true, .incoming = !m.from_me};
  (void)co_await scheduled::add_reminder(*incoming.schedules, std::move(reminder));
}

}  // namespace

std::optional<std::int64_t> expiry_of(std::optional<std::uint32_t> ttl, std::int64_t ts) {
  if (!ttl || *ttl == 0 || *ttl > MAX_TTL_SECS) return std::nullopt;
  return saturating_add(ts, static_cast<std::int64_t>(*ttl) * 1000);
}

asio::awaitable<Result<std::optional<StagedMessage>>> stage_text(Incoming& incoming, const EnvelopeContext& ctx,
                                                                pl::Text text) {
  Client& client = incoming.client();
  // Only a group's landing reads the store: a one-to-one text is built here.
  const bool reads_store = proto::is_group_id(messaging::incoming_conv_id(ctx.from_me, ctx.from_user, text.to));
  Result<std::optional<store::ChatMessage>> built = std::nullopt;
  if (reads_store)
    built = co_await net::run_blocking(client.blocking, [&] { return build_text(client, ctx, text); });
  else
    built = build_text(client, ctx, text);
  if (!built) co_return built.error();
  if (!*built) co_return std::nullopt;
  std::optional<StagedMessage> staged(std::in_place, std::move(**built), ctx.from_user, remind_of_plan);
  co_return std::move(staged);
}

asio::awaitable<Result<>> handle_text(Incoming& incoming, const EnvelopeContext& ctx, pl::Text text) {
  auto staged = co_await stage_text(incoming, ctx, std::move(text));
  if (!staged) co_return staged.error();
  if (!*staged) co_return Result<>();
  const store::ChatMessage& m = (*staged)->message;
  auto stored = co_await on_incoming_message(incoming, m, ctx.from_user);
  if (!stored) co_return stored.error();
  if (*stored) co_await remind_of_plan(incoming, m);
  co_return Result<>();
}

}  // namespace lumbrio::client::incoming
