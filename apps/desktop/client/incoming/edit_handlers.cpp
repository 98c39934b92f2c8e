// Incoming changes of stored messages: edits, deletions for everyone,
// reactions, votes and a view-once message seen. Each applies only inside
// the conversation the payload lands in, and only to what its sender may
// change there.
#include "apps/desktop/client/incoming/message_kinds.h"

#include "apps/desktop/client/edits/deletes.h"
#include "apps/desktop/client/edits/polls.h"
#include "apps/desktop/client/incoming/landing.h"
#include "apps/desktop/client/incoming/message_change.h"
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/blocking.h"
#include "base/text.h"
#include "proto/group_access.h"

#include <algorithm>

namespace lumbrio::client::incoming {
namespace {

namespace asio = boost::asio;
namespace pl = proto::payload;

asio::awaitable<Result<std::optional<Landing>>> land(Client& client, const EnvelopeContext& ctx, std::string to) {
  co_return co_await net::run_blocking(client.blocking, [&] { return landing_of(client, ctx, to); });
}

// A message of the landing's conversation that is still there to change.
bool live_in(const store::ChatMessage& m, const Landing& at) { return m.conv == at.conv && !m.deleted; }

// The poll's author: the user for an own poll, else its sender, else the peer.
bool closes_poll(const store::ChatMessage& m, const EnvelopeContext& ctx) {
  if (m.from_me) return ctx.from_me;
  return !ctx.from_me && ctx.from_user == m.sender.value_or(m.conv);
}

std::vector<std::string> just(std::string id) { return std::vector<std::string>(1, std::move(id)); }

void apply_vote(store::ChatMessage& m, const EnvelopeContext& ctx, const pl::Vote& vote) {
  if (vote.close) {
    if (closes_poll(m, ctx)) m.poll_closed = true;
    return;
  }
  if (m.poll_closed) return;
  const auto& poll = *m.x->poll;
  auto kept = edits::clean_choices(vote.choices, poll.options.size(), poll.multi);
  if (kept.empty())
    m.votes.erase(ctx.from_user);
  else
    m.votes.insert_or_assign(ctx.from_user, std::move(kept));
}

}  // namespace

asio::awaitable<Result<>> handle_edit(Incoming& incoming, const EnvelopeContext& ctx, pl::Edit edit) {
  Client& client = incoming.client();
  auto at = co_await land(client, ctx, edit.to);
  if (!at || !*at) co_return at ? Result<>() : Result<>(at.error());
  const std::string body(cut_chars(trim(edit.body), INCOMING_TEXT_MAX_CHARS));
  const Landing& landing = **at;
  MessageChange change = [&](store::ChatMessage& m) {
    if (!written_by_sender(m, ctx, landing) || !live_in(m, landing) || m.kind != "text") return false;
    m.body = body;
    m.edited = true;
    return true;
  };
  co_return co_await change_messages(incoming, just(std::move(edit.id)), std::move(change), landing.conv);
}

asio::awaitable<Result<>> handle_delete(Incoming& incoming, const EnvelopeContext& ctx, pl::Delete del) {
  Client& client = incoming.client();
  auto at = co_await land(client, ctx, del.to);
  if (!at || !*at) co_return at ? Result<>() : Result<>(at.error());
  const Landing& landing = **at;
  const bool moderator =
      landing.group && proto::has_admin_right(landing.group->state, ctx.from_user, proto::AdminRight::delete_);
  if (del.ids.size() > MAX_IDS_PER_PAYLOAD) del.ids.resize(MAX_IDS_PER_PAYLOAD);
  MessageChange change = [&](store::ChatMessage& m) {
    if (m.conv != landing.conv || !(moderator || written_by_sender(m, ctx, landing)) ||
        !edits::deletable_for_everyone(m))
      return false;
    edits::make_tombstone(client, m, ctx.from_user);
    return true;
  };
  co_return co_await change_messages(incoming, std::move(del.ids), std::move(change), landing.conv);
}

asio::awaitable<Result<>> handle_react(Incoming& incoming, const EnvelopeContext& ctx, pl::React react) {
  Client& client = incoming.client();
  auto at = co_await land(client, ctx, react.to);
  if (!at || !*at) co_return at ? Result<>() : Result<>(at.error());
  std::string emoji(cut_chars(react.emoji.value_or(""), REACTION_MAX_CHARS));
  const Landing& landing = **at;
  MessageChange change = [&](store::ChatMessage& m) {
    if (!live_in(m, landing) || m.kind == "system") return false;
    if (emoji.empty())
      m.reactions.erase(ctx.from_user);
    else
      m.reactions.insert_or_assign(ctx.from_user, emoji);
    return true;
  };
  co_return co_await change_messages(incoming, just(std::move(react.id)), std::move(change));
}

asio::awaitable<Result<>> handle_vote(Incoming& incoming, const EnvelopeContext& ctx, pl::Vote vote) {
  Client& client = incoming.client();
  auto at = co_await land(client, ctx, vote.to);
  if (!at || !*at) co_return at ? Result<>() : Result<>(at.error());
  const Landing& landing = **at;
  MessageChange change = [&](store::ChatMessage& m) {
    if (!m.x || !m.x->poll || !live_in(m, landing)) return false;
    apply_vote(m, ctx, vote);
    return true;  // a refused close or a vote on a closed poll is still saved and shown
  };
  co_return co_await change_messages(incoming, just(vote.id), std::move(change));
}

asio::awaitable<Result<>> handle_opened(Incoming& incoming, const EnvelopeContext& ctx, pl::Opened opened) {
  Client& client = incoming.client();
  auto at = co_await land(client, ctx, opened.to);
  if (!at || !*at) co_return at ? Result<>() : Result<>(at.error());
  const Landing& landing = **at;
  MessageChange change = [&](store::ChatMessage& m) {
    if (m.conv != landing.conv || !m.once || m.opened) return false;
    // Seen on another of the user's devices: this copy goes too. Seen by the
    // peer: the user's own copy stays.
    if (ctx.from_me == m.from_me) return false;
    if (ctx.from_me) {
      media::remove_attachment_file(client.profile_dir, m.id);
      m.file.reset();
    }
    m.opened = true;
    return true;
  };
  co_return co_await change_messages(incoming, just(std::move(opened.id)), std::move(change));
}

}  // namespace lumbrio::client::incoming
