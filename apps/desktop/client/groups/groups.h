// The group state of one account: the people it sends profiles through, the
// group lock and the leaves last taken. Owned by the account object; group
// steps are given it.
#pragma once

#include "apps/desktop/client/people/people.h"
#include "apps/desktop/client/session/keyed_hash.h"
#include "apps/desktop/net/async_mutex.h"
#include "proto/group.h"

#include <memory>
#include <string>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::groups {

// A member's leave as it reached this device: who left, and the stored state
// they left.
struct Leave {
  std::string user;
  proto::GroupState before;
};

class Groups {
 public:
  explicit Groups(std::shared_ptr<people::People> people) : people(std::move(people)) {}
  Groups(const Groups&) = delete;
  Groups& operator=(const Groups&) = delete;

  Client& client() const { return people->client(); }

  const std::shared_ptr<people::People> people;
  // Held by every change of a group on this device, from loading the stored
  // state to the end of its commit (or the incoming handler's apply), so a
  // change never starts from a state another one is about to replace. Its
  // rank among the other locks: base/lock_ranks.h.
  net::AsyncMutex group_lock{LockName::group};
  // Group id -> the last leave the incoming handler took; under the group
  // lock. While the stored state is still that leave alone, a change made
  // beside it carries the same version and is judged against `before`. Not
  // stored: after a restart such a change is refused as stale.
  TextMap<Leave> leaves;
};

}  // namespace lumbrio::client::groups
