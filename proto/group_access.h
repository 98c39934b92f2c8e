// Pure questions about a group state: membership, admin rights, and who may see
// and post in the group and its channels. Every device must answer them alike.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "proto/group.h"

namespace lumbrio::proto {

// The eight admin rights, numbered by their position in `AdminRights`.
enum class AdminRight : std::uint8_t { members, delete_, pin, info, mute, channels, invite, promote };

// "g_" followed by 32 hex digits.
bool is_group_id(std::string_view id) noexcept;

// The first member with this user id, or null. Ids compare byte for byte.
const GroupMember* find_member(std::span<const GroupMember> members, std::string_view user) noexcept;

bool is_admin(std::span<const GroupMember> members, std::string_view user) noexcept;

bool list_contains(std::span<const std::string> ids, std::string_view id) noexcept;

// The one flag of `rights` that stands for `right`.
bool holds(const AdminRights& rights, AdminRight right) noexcept;

AdminRights all_rights() noexcept;

// True when every right set in `a` is also set in `b`.
bool rights_subset(const AdminRights& a, const AdminRights& b) noexcept;

// The creator holds every right while listed as a member, whatever its entry says.
bool has_admin_right(const GroupState& state, std::string_view user, AdminRight right) noexcept;

// The rights a user would exercise: all for "created_by" (member or not), none for a
// non-admin or a stranger, else the admin's rights object (all when it has none).
AdminRights member_rights(const GroupState& state, std::string_view user) noexcept;

// Without a channel: the main conversation. An unknown channel is hidden from everyone.
bool may_view(const GroupState& state, std::string_view user, std::optional<std::string_view> channel) noexcept;

// `now_ms` is the send time (or the time of an incoming message), Unix ms.
bool may_post(const GroupState& state, std::string_view user, std::optional<std::string_view> channel,
              std::int64_t now_ms) noexcept;

}  // namespace lumbrio::proto
