// Membership, admin-right and channel access checks over a group state. The first
// entry of a list decides when an id appears twice: stored states may be unclean.
#include "proto/group_access.h"

#include "base/hex.h"

#include <algorithm>
#include <array>

namespace lumbrio::proto {
namespace {

// The 2 characters of the prefix plus 32 hex digits.
constexpr std::size_t GROUP_ID_BYTES = 34;
constexpr std::string_view GROUP_ID_PREFIX = "g_";

// One entry per `AdminRight`, in its order.
constexpr std::array<bool AdminRights::*, 8> RIGHT_FLAGS = {
    &AdminRights::members, &AdminRights::delete_,  &AdminRights::pin,    &AdminRights::info,
    &AdminRights::mute,    &AdminRights::channels, &AdminRights::invite, &AdminRights::promote,
};

// The result points into the caller's list, so it dangles once that list is destroyed or
// reallocated.
const Channel* find_channel(std::span<const Channel> channels, std::string_view id) noexcept {
  const auto it = std::ranges::find(channels, id, &Channel::id);
  return it == channels.end() ? nullptr : &*it;
}

}  // namespace

// The length and prefix tests run first, so substr(2) always has exactly 32 characters left to
// check.
bool is_group_id(std::string_view id) noexcept {
  return id.size() == GROUP_ID_BYTES && id.starts_with(GROUP_ID_PREFIX) &&
         is_hex_digits(id.substr(GROUP_ID_PREFIX.size()));
}

// Returns a pointer into the given list, not a copy; it must not outlive that list or a change
// that moves its entries.
const GroupMember* find_member(std::span<const GroupMember> members, std::string_view user) noexcept {
  const auto it = std::ranges::find(members, user, &GroupMember::user);
  return it == members.end() ? nullptr : &*it;
}

bool is_admin(std::span<const GroupMember> members, std::string_view user) noexcept {
  const GroupMember* member = find_member(members, user);
  return member != nullptr && member->admin;
}

bool list_contains(std::span<const std::string> ids, std::string_view id) noexcept {
  return std::ranges::find(ids, id) != ids.end();
}

// The enum value is an unchecked index into RIGHT_FLAGS: AdminRight::pin is 2 and selects the
// third entry. Reordering one without the other would silently test the wrong right.
bool holds(const AdminRights& rights, AdminRight right) noexcept {
  return rights.*RIGHT_FLAGS[static_cast<std::size_t>(right)];
}

// Filled by position; a flag added to AdminRights would stay false here until another true is
// added.
AdminRights all_rights() noexcept { return {true, true, true, true, true, true, true, true}; }

// A flag fails only when set in `a` and clear in `b`, so an empty set of rights is a subset of
// every other.
bool rights_subset(const AdminRights& a, const AdminRights& b) noexcept {
  return std::ranges::all_of(RIGHT_FLAGS, [&](bool AdminRights::*flag) { return !(a.*flag) || b.*flag; });
}

bool has_admin_right(const GroupState& state, std::string_view user, AdminRight right) noexcept {
  const GroupMember* member = find_member(state.members, user);
  if (member == nullptr) return false;
  // Tested after membership but before the admin flag: a creator who has left holds nothing, while
  // a listed one needs no admin entry.
  if (user == state.created_by) return true;
  if (!member->admin) return false;
  return !member->rights || holds(*member->rights, right);
}

AdminRights member_rights(const GroupState& state, std::string_view user) noexcept {
  if (user == state.created_by) return all_rights();
  const GroupMember* member = find_member(state.members, user);
  if (member == nullptr || !member->admin) return {};
  return member->rights.value_or(all_rights());
}

bool may_view(const GroupState& state, std::string_view user, std::optional<std::string_view> channel) noexcept {
  const GroupMember* member = find_member(state.members, user);
  if (member == nullptr) return false;
  if (!channel) return true;
  const Channel* ch = find_channel(state.channels, *channel);
  // This precedes the admin shortcut, so even admins cannot see an unknown channel.
  if (ch == nullptr) return false;
  if (member->admin) return true;
  if (ch->admins_only) return false;
  // No viewers list opens the channel to every member; a present but empty one matches nobody,
  // leaving only the admins let through above.
  return !ch->viewers || list_contains(*ch->viewers, user);
}

bool may_post(const GroupState& state, std::string_view user, std::optional<std::string_view> channel,
              std::int64_t now_ms) noexcept {
  // Passing this proves that the member and any named channel exist, which the two unchecked
  // dereferences below rely on.
  if (!may_view(state, user, channel)) return false;
  const GroupMember& member = *find_member(state.members, user);
  if (member.admin) return true;
  // The mute ends at its own timestamp: with muted_until 5000, a post at 4999 is refused and one
  // at 5000 goes on to the next checks.
  if (member.muted_until > now_ms) return false;
  if (state.only_admins_send) return false;
  if (!channel) return true;
  const Channel& ch = *find_channel(state.channels, *channel);
  // Admins have already returned, so an "announce" channel takes posts from them alone, whatever
  // its posters list says.
  if (ch.kind == "announce" || ch.admins_only) return false;
  return !ch.posters || list_contains(*ch.posters, user);
}

}  // namespace lumbrio::proto
