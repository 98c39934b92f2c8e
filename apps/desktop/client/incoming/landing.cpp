/*
 * Turns a payload's sender and target into a conversation and decides whether the sender may act
 * there. `post_of` builds on `landing_of` and adds the rights a new message needs, and its result
 * is what `address_new` uses to fill in the message. An empty optional means the payload is to be
 * ignored, while an error means the lookup failed.
 */
#include "apps/desktop/client/incoming/landing.h"

#include "apps/desktop/client/messaging/outbox.h"
#include "proto/group_access.h"

namespace lumbrio::client::incoming {

Result<std::optional<Landing>> landing_of(Client& client, const EnvelopeContext& ctx, std::string_view to) {
  Landing at{messaging::incoming_conv_id(ctx.from_me, ctx.from_user, to), std::nullopt};
  if (!proto::is_group_id(at.conv)) return std::optional<Landing>(std::move(at));
  auto found = messaging::load_group_for_sender(client, ctx.me.user_id, ctx.from_user, at.conv);
  if (!found) return found.error();
  if (!*found) return std::nullopt;
  at.group = std::move(*found);
  return std::optional<Landing>(std::move(at));
}

Result<std::optional<Post>> post_of(Client& client, const EnvelopeContext& ctx, std::string_view to,
                                    std::optional<std::string> ch) {
  // Tested before the group lookup, so a payload for the chat with oneself costs no store access.
  if (messaging::incoming_conv_id(ctx.from_me, ctx.from_user, to) == ctx.me.user_id) return std::nullopt;
  auto at = landing_of(client, ctx, to);
  if (!at || !*at) return at ? Result<std::optional<Post>>(std::nullopt) : Result<std::optional<Post>>(at.error());
  Post post{std::move(**at), std::nullopt};
  if (!post.at.group) return std::optional<Post>(std::move(post));
  post.ch = std::move(ch);
  const auto& state = post.at.group->state;
  const std::optional<std::string_view> channel = post.ch ? std::optional<std::string_view>(*post.ch) : std::nullopt;
  // The right to post is judged at the envelope's server time, not at the local clock.
  if (!ctx.from_me && !proto::may_post(state, ctx.from_user, channel, ctx.ts)) return std::nullopt;
  if (!proto::may_view(state, ctx.me.user_id, channel)) return std::nullopt;
  return std::optional<Post>(std::move(post));
}

std::optional<messaging::Recipients> member_ids(const std::optional<store::GroupInfo>& group) {
  if (!group) return std::nullopt;
  messaging::Recipients ids;
  for (const auto& m : group->state.members) ids.push_back(m.user);
  return ids;
}

void address_new(store::ChatMessage& message, const EnvelopeContext& ctx, const Post& post) {
  if (!post.at.group) return;
  // The user's own copy tracks its recipients, while another's message needs a named author, which
  // `written_by_sender` later compares.
  if (ctx.from_me)
    messaging::recipient_set(message, member_ids(post.at.group), ctx.me.user_id);
  else
    message.sender = ctx.from_user;
}

bool written_by_sender(const store::ChatMessage& message, const EnvelopeContext& ctx, const Landing& at) {
  if (ctx.from_me) return message.from_me;
  // With two people in the chat, a message that is not the user's own can only be the peer's, so
  // no sender name is needed.
  if (!at.group) return !message.from_me;
  return message.sender == ctx.from_user;
}

}  // namespace lumbrio::client::incoming
