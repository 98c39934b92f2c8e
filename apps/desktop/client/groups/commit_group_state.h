// The last step of every local group change: the new state numbered, checked
// by the group rules with the user as sender, applied here and queued to the
// old and new members (the user's own id last, for the other devices).
#pragma once

#include "apps/desktop/client/groups/groups.h"
#include "apps/desktop/store/contact.h"
#include "base/result.h"
#include "proto/group.h"

#include <boost/asio/awaitable.hpp>

#include <optional>

namespace lumbrio::client::groups {

// Sets `next.version`; a change that finds no difference stores and sends
// nothing. The group's record, from which its contact view is built; or
// "kayıt yok", a refusal of the rules, an error of the apply (the state may
// then be stored but is not sent), a store error, "grup bulunamadı". The
// caller holds the group lock.
boost::asio::awaitable<Result<store::Contact>> commit_group_state(Groups& groups, std::optional<proto::GroupState> old,
                                                                  proto::GroupState next);

}  // namespace lumbrio::client::groups
