// The people state of one account: the devices profiles are sent through.
// Owned by the account object; profile steps are given it.
#pragma once

#include "apps/desktop/client/devices/devices.h"

#include <memory>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::people {

class People {
 public:
  explicit People(std::shared_ptr<Devices> devices) : devices(std::move(devices)) {}
  People(const People&) = delete;
  People& operator=(const People&) = delete;

  Client& client() const { return *devices->client; }

  const std::shared_ptr<Devices> devices;
};

}  // namespace lumbrio::client::people
