// The user's own membership changes: making a group, leaving one, and turning
// down a request to join. None is called with the group or contact lock held:
// creating and leaving take the group lock, a denial the contact lock.
#pragma once

#include "apps/desktop/client/groups/groups.h"
#include "apps/desktop/store/contact.h"
#include "base/result.h"
#include "proto/group.h"

#include <boost/asio/awaitable.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::client::groups {

// The member list of a new group: the user first, as admin, then each given
// id trimmed, in order, without blanks, group ids, repeats or the user.
std::vector<proto::GroupMember> new_group_members(std::string_view own_id, const std::vector<std::string>& given);

// `state` without `user`; when no admin remains, the first remaining member
// becomes one. The one rule for a leave, on the leaver's device and on a
// receiver that takes a leave made beside its own change.
proto::GroupState state_without(const proto::GroupState& state, std::string_view user);

// A new group with a fresh id, committed and sent to every member. Errors:
// "kayıt yok", "gruba en az bir kişi ekle", "bir grupta en fazla 64 kişi
// olabilir", a refusal of the group rules, a store error.
boost::asio::awaitable<Result<store::Contact>> create_group(Groups& groups, std::string name,
                                                            std::vector<std::string> members);

// Takes the user out of the group. A group already left, or one the user is
// not listed in, is left alone. When others remain, one of them becomes admin
// if none is and the new state goes to them; else the record is only marked
// left. Errors: "kayıt yok", "grup bulunamadı", commit and store errors.
boost::asio::awaitable<Result<void>> leave_group(Groups& groups, std::string conv);

// Drops every waiting request of `user` from the group's record, saves it and
// announces it; the requester is not told. "grup bulunamadı" for a
// conversation without a group record.
boost::asio::awaitable<Result<store::Contact>> deny_join(Groups& groups, std::string conv, std::string user);

}  // namespace lumbrio::client::groups
