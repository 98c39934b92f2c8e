// Group membership and recipients. Each operation reads the group record once
// and answers from that one read.
#include "apps/desktop/client/messaging/membership.h"

#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/store/contacts.h"
#include "proto/group_access.h"

#include <algorithm>

namespace lumbrio::client::messaging {
namespace {

// A group the user is a current member of, as read once.
struct MemberGroup {
  store::GroupInfo info;
  std::string me;
};

// Skips the own id wherever it stands and appends it once at the end: members a, me, b give a, b,
// me.
Recipients recipient_list(const proto::GroupState& state, const std::string& me) {
  Recipients out;
  for (const auto& member : state.members)
    if (member.user != me) out.push_back(member.user);
  out.push_back(me);
  return out;
}

// Without a channel the list passes unchanged. With one, every id is tested, the own one too, so
// the user can drop out of the list; the order of the rest stays.
Recipients viewers_of(const proto::GroupState& state, Recipients ids, ChannelName channel) {
  if (!channel) return ids;
  std::erase_if(ids, [&](const std::string& id) { return !proto::may_view(state, id, channel); });
  return ids;
}

// The left flag outweighs the member list: once it is set, nobody counts as a current member of
// this record, even if still listed.
bool is_current_member(const store::GroupInfo& info, std::string_view user) {
  return !info.left && proto::find_member(info.state.members, user) != nullptr;
}

// None for a non-group id.
Result<std::optional<MemberGroup>> member_group(Client& client, std::string_view conv) {
  // Shared gate of the group operations, with three outcomes callers must tell apart: an error,
  // none for a one-to-one id, or the group. The id is tested first, so a one-to-one id needs
  // neither an account nor a store read.
  if (!proto::is_group_id(conv)) return std::optional<MemberGroup>();
  auto me = current_me(client);
  if (!me) return fail(std::string(NOT_REGISTERED_TEXT));
  auto info = load_group(client, conv);
  if (!info) return info.error();
  if (!*info) return fail(std::string(texts::GROUP_NOT_FOUND));
  if (!is_current_member(**info, me->user_id)) return fail(std::string(texts::NOT_A_MEMBER));
  // The record and the own id are moved out together, so later rules judge the same read that
  // proved the membership.
  return std::optional<MemberGroup>(MemberGroup{std::move(**info), std::move(me->user_id)});
}

Result<void> may_send_in(const MemberGroup& group, std::int64_t now) {
  const proto::GroupState& state = group.info.state;
  const proto::GroupMember* own = proto::find_member(state.members, group.me);
  const bool admin = own && own->admin;
  // Tested first, so neither a mute nor the admins-only setting stops an admin.
  if (admin) return {};
  // The mute ends at muted_until itself: with 5000, a send at 4999 is refused and one at 5000
  // passes. For a muted member this text wins over the admins-only one.
  if (own && now < own->muted_until) return fail(std::string(texts::MUTED_IN_GROUP));
  if (state.only_admins_send) return fail(std::string(texts::ONLY_ADMINS_SEND));
  return {};
}

Result<void> may_write_to_peer(Client& client, std::string_view conv) {
  auto contact = store::load_contact(*client.store, conv);
  if (!contact) return contact.error();
  // A peer without a contact record may be written to; only a stored block refuses.
  if (*contact && (*contact)->blocked) return fail(std::string(texts::PEER_BLOCKED));
  return {};
}

}  // namespace

Result<std::optional<Recipients>> group_recipients(Client& client, std::string_view conv) {
  auto group = member_group(client, conv);
  if (!group) return group.error();
  if (!*group) return std::optional<Recipients>();
  return std::optional<Recipients>(recipient_list((*group)->info.state, (*group)->me));
}

Result<std::optional<store::GroupInfo>> load_group(Client& client, std::string_view conv) {
  if (!proto::is_group_id(conv)) return std::optional<store::GroupInfo>();
  auto contact = store::load_contact(*client.store, conv);
  if (!contact) return contact.error();
  if (!*contact) return std::optional<store::GroupInfo>();
  // The contact's own optional is handed on, so a record without group data gives none, just like
  // a missing contact.
  return std::move((*contact)->group);
}

Result<proto::GroupState> load_group_as_member(Client& client, std::string_view conv) {
  auto group = member_group(client, conv);
  if (!group) return group.error();
  // The caller needs a state to work with, so a one-to-one id becomes a refusal here and not none.
  if (!*group) return fail(std::string(texts::GROUP_NOT_FOUND));
  return std::move((*group)->info.state);
}

Result<std::optional<Recipients>> channel_recipients(Client& client, std::string_view conv, ChannelName channel) {
  auto group = member_group(client, conv);
  if (!group) return group.error();
  if (!*group) return std::optional<Recipients>();
  const proto::GroupState& state = (*group)->info.state;
  return std::optional<Recipients>(viewers_of(state, recipient_list(state, (*group)->me), channel));
}

Result<void> check_can_send(Client& client, std::string_view conv) {
  if (!proto::is_group_id(conv)) return may_write_to_peer(client, conv);
  auto group = member_group(client, conv);
  if (!group) return group.error();
  // The double dereference relies on the test above: for a group id member_group gives an error or
  // a group, never none.
  return may_send_in(**group, now_ms(client));
}

Result<ChannelPost> check_channel_post(Client& client, std::string_view conv, ChannelName channel) {
  if (!proto::is_group_id(conv)) {
    auto allowed = may_write_to_peer(client, conv);
    if (!allowed) return allowed.error();
    return ChannelPost{};
  }
  auto group = member_group(client, conv);
  if (!group) return group.error();
  // One clock reading serves both the mute check and the channel check, so the two cannot disagree
  // about the moment.
  const std::int64_t now = now_ms(client);
  auto allowed = may_send_in(**group, now);
  if (!allowed) return allowed.error();
  const proto::GroupState& state = (*group)->info.state;
  const std::string& me = (*group)->me;
  // The main conversation goes to every member, and the result names no channel.
  if (!channel || channel->empty()) return ChannelPost{recipient_list(state, me), std::nullopt};
  const bool known = std::any_of(state.channels.begin(), state.channels.end(),
                                 [&](const proto::Channel& c) { return c.id == *channel; });
  // Must come before may_post, so that a missing channel gets its own text and not the one for a
  // missing posting right.
  if (!known) return fail(std::string(texts::CHANNEL_NOT_FOUND));
  if (!proto::may_post(state, me, channel, now)) return fail(std::string(texts::NO_CHANNEL_POST));
  // The channel name is copied because the result may outlive the text the caller's view points
  // to.
  return ChannelPost{viewers_of(state, recipient_list(state, me), channel), std::string(*channel)};
}

// With sender p and target u, neither a group, a payload from p belongs to p, while one from the
// user's own device belongs to u.
std::string incoming_conv_id(bool from_self, std::string_view sender, std::string_view target) {
  if (from_self || proto::is_group_id(target)) return std::string(target);
  return std::string(sender);
}

Result<std::optional<store::GroupInfo>> load_group_for_sender(Client& client, std::string_view me,
                                                              std::string_view sender, std::string_view conv) {
  auto info = load_group(client, conv);
  if (!info) return info.error();
  // The test for a record comes first because the two membership checks dereference it.
  if (!*info || !is_current_member(**info, me) || !is_current_member(**info, sender))
    return std::optional<store::GroupInfo>();
  return info;
}

}  // namespace lumbrio::client::messaging
