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

// The change of one message, made for the conversation the payload lands in.
using ChangeAt = std::function<MessageChange(const Landing&)>;

// Lands the payload (a group without both the user and the sender ignores
// it), then changes the named messages; with `refresh`, the chat-list line follows.
asio::awaitable<Result<>> change_landed(Incoming& incoming, const EnvelopeContext& ctx, std::string to,
                                        std::vector<std::string> ids, ChangeAt make, bool refresh) {
  Client& client = incoming.client();
  auto at = co_await net::run_blocking(client.blocking, [&] { return landing_of(client, ctx, to); });
  if (!at) co_return at.error();
  if (!*at) co_return Result<>();
  const Landing& landing = **at;
  std::optional<std::string> refreshed = refresh ? std::optional<std::string>(landing.conv) : std::nullopt;
  co_return co_await change_messages(incoming, std::move(ids), make(landing), std::move(refreshed));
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
  const std::string body(cut_chars(trim(edit.body), INCOMING_TEXT_MAX_CHARS));
  ChangeAt make = [&](const Landing& at) -> MessageChange {
    return [&](store::ChatMessage& m) {
      if (!written_by_sender(m, ctx, at) || !live_in(m, at) || m.kind != "text") return false;
      m.body = body;
      m.edited = true;
      return true;
    };
  };
  co_return co_await change_landed(incoming, ctx, std::move(edit.to), just(std::move(edit.id)), std::move(make), true);
}

asio::awaitable<Result<>> handle_delete(Incoming& incoming, const EnvelopeContext& ctx, pl::Delete del) {
  Client& client = incoming.client();
  if (del.ids.size() > MAX_IDS_PER_PAYLOAD) del.ids.resize(MAX_IDS_PER_PAYLOAD);
  ChangeAt make = [&](const Landing& at) -> MessageChange {
    const bool moderator =
        at.group && proto::has_admin_right(at.group->state, ctx.from_user, proto::AdminRight::delete_);
    return [&, moderator](store::ChatMessage& m) {
      if (m.conv != at.conv || !(moderator || written_by_sender(m, ctx, at)) || !edits::deletable_for_everyone(m))
        return false;
      edits::make_tombstone(client, m, ctx.from_user);
      return true;
    };
  };
  co_return co_await change_landed(incoming, ctx, std::move(del.to), std::move(del.ids), std::move(make), true);
}

asio::awaitable<Result<>> handle_react(Incoming& incoming, const EnvelopeContext& ctx, pl::React react) {
  const std::string emoji(cut_chars(react.emoji.value_or(""), REACTION_MAX_CHARS));
  ChangeAt make = [&](const Landing& at) -> MessageChange {
    return [&](store::ChatMessage& m) {
      if (!live_in(m, at) || m.kind == "system") return false;
      if (emoji.empty())
        m.reactions.erase(ctx.from_user);
      else
        m.reactions.insert_or_assign(ctx.from_user, emoji);
      return true;
    };
  };
  co_return co_await change_landed(incoming, ctx, std::move(react.to), just(std::move(react.id)), std::move(make), false);
}

asio::awaitable<Result<>> handle_vote(Incoming& incoming, const EnvelopeContext& ctx, pl::Vote vote) {
  ChangeAt make = [&](const Landing& at) -> MessageChange {
    return [&](store::ChatMessage& m) {
      if (!m.x || !m.x->poll || !live_in(m, at)) return false;
      apply_vote(m, ctx, vote);
      return true;  // a refused close or a vote on a closed poll is still saved and shown
    };
  };
  co_return co_await change_landed(incoming, ctx, vote.to, just(vote.id), std::move(make), false);
}

asio::awaitable<Result<>> handle_opened(Incoming& incoming, const EnvelopeContext& ctx, pl::Opened opened) {
  Client& client = incoming.client();
  ChangeAt make = [&](const Landing& at) -> MessageChange {
    return [&](store::ChatMessage& m) {
      if (m.conv != at.conv || !m.once || m.opened) return false;
      // Seen on another of the user's devices: this copy goes too. Seen by
      // the peer: the user's own copy stays.
      if (ctx.from_me == m.from_me) return false;
      if (ctx.from_me) {
        media::remove_attachment_file(client.profile_dir, m.id);
        m.file.reset();
      }
      m.opened = true;
      return true;
    };
  };
  co_return co_await change_landed(incoming, ctx, std::move(opened.to), just(std::move(opened.id)), std::move(make),
                                   false);
}

}  // namespace lumbrio::client::incoming
