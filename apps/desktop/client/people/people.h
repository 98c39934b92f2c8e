// The people state of one account: the devices profiles are sent through,
// the lock of contact photos and that of user-name changes, the generation
// of the own profile. Owned by the
// account object; profile steps are given it.
#pragma once

#include "apps/desktop/client/devices/devices.h"
#include "apps/desktop/net/async_mutex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::people {

class People : public std::enable_shared_from_this<People> {
 public:
  explicit People(std::shared_ptr<Devices> devices) : devices(std::move(devices)) {}
  People(const People&) = delete;
  People& operator=(const People&) = delete;

  Client& client() const { return *devices->client; }

  const std::shared_ptr<Devices> devices;
  // Held from the reload of a record to the save that marks its photo local,
  // so a download that ended late never replaces a newer photo. Never held
  // across a wait.
  std::mutex photo_lock;
  // One change of the user name at a time, from the request to the store, so
  // the stored name is the last one the server accepted.
  net::AsyncMutex username_lock{LockName::username};
  // Moves on, under the contact lock, whenever the profile becomes due again:
  // a send that read an older generation must not mark the newer profile sent.
  std::atomic<std::uint64_t> profile_generation{0};
};

}  // namespace lumbrio::client::people
