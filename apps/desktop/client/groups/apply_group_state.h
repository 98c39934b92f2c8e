// Making a group state that passed the group rules the local truth: the
// stored record, one system message per change, the unread mark and
// notification of a newly joined group, the members' records, and the
// profile push and photo download that follow.
#pragma once

#include "apps/desktop/client/groups/groups.h"
#include "apps/desktop/client/messaging/sys_event.h"
#include "base/result.h"
#include "proto/group.h"
#include "proto/group_rules.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::client::groups {

// A group photo larger than this is taken for none.
inline constexpr std::uint64_t GROUP_PHOTO_MAX_BYTES = 5'242'880;
inline constexpr std::size_t PINNED_EVENT_MAX_CHARS = 80;

// `time` stamps the system messages. Takes the contact lock; the caller may
// hold the group lock. Errors: "kayıt yok" and store errors; what was stored
// before an error stays stored.
boost::asio::awaitable<Result<void>> apply_group_state(Groups& groups, proto::GroupState state, std::string sender,
                                                       std::vector<proto::GroupChange> changes, std::int64_t time);

// The user of every member in order, leaving out `id`.
std::vector<std::string> others_than(const std::vector<proto::GroupMember>& members, std::string_view id);

// The system events of a change list, promotions and demotions collected at
// the end. `before`: the state stored until now, none for a first state.
std::vector<messaging::SysEvent> group_events(const std::vector<proto::GroupChange>& changes, std::string_view sender,
                                              std::string_view own_id, const proto::GroupState* before,
                                              const proto::GroupState& state);

}  // namespace lumbrio::client::groups
