// The messaging state of one account: the devices it sends through and the
// message lock. Owned by the account object; messaging steps are given it.
#pragma once

#include "apps/desktop/client/devices/devices.h"
#include "apps/desktop/client/messaging/message_lock.h"

#include <memory>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::messaging {

class Messaging {
 public:
  explicit Messaging(std::shared_ptr<Devices> devices) : devices(std::move(devices)) {}
  Messaging(const Messaging&) = delete;
  Messaging& operator=(const Messaging&) = delete;

  Client& client() const { return *devices->client; }

  const std::shared_ptr<Devices> devices;
  MessageLock message_lock;
};

}  // namespace lumbrio::client::messaging
