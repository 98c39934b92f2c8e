// Asking to join a group through an invite: the request goes to the member
// who made the invite, whose conversation is made first if there is none
// (the request is sent through it). A group the user is still in is refused.
#pragma once

#include "apps/desktop/client/groups/groups.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace lumbrio::client::groups {

struct JoinInvite {
  std::string group;
  std::string token;
  std::string inviter;
};

// Errors: "kayıt yok", "zaten bu grubun üyesisin", store and queue errors.
boost::asio::awaitable<Result<void>> ask_to_join(Groups& groups, JoinInvite invite);

}  // namespace lumbrio::client::groups
