// The group state of one account: the people it sends profiles through and
// the group lock. Owned by the account object; group steps are given it.
#pragma once

#include "apps/desktop/client/people/people.h"
#include "apps/desktop/net/async_mutex.h"

#include <memory>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::groups {

class Groups {
 public:
  explicit Groups(std::shared_ptr<people::People> people) : people(std::move(people)) {}
  Groups(const Groups&) = delete;
  Groups& operator=(const Groups&) = delete;

  Client& client() const { return people->client(); }

  const std::shared_ptr<people::People> people;
  // Held by every change of a group on this device, from loading the stored
  // state to the end of its commit (or the incoming handler's apply), so a
  // change never starts from a state another one is about to replace. Taken
  // before the message and contact locks; never held across a network wait.
  net::AsyncMutex group_lock;
};

}  // namespace lumbrio::client::groups
