// The device layer's state of one account: the keys of every device met so
// far, the lists the last fetches gave, the session-repair throttle, the send
// lock and the key top-up flag.
// Owned by the account object; every device step is given it.
#pragma once

#include "apps/desktop/client/devices/device_cache.h"
#include "apps/desktop/client/session/guarded.h"
#include "apps/desktop/client/session/keyed_hash.h"
#include "apps/desktop/net/async_mutex.h"
#include "proto/keys.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace lumbrio::client {

class Client;

// A user's devices as a fetch on one connection accepted them (device_lists.h).
struct HeldList {
  std::vector<proto::DeviceKeys> devices;
  std::int64_t fetched_ms = 0;       // steady time
  std::weak_ptr<void> connection;  // the writer queue of the connection it was fetched on
};

class Devices : public std::enable_shared_from_this<Devices> {
 public:
  Devices(std::shared_ptr<Client> client, DeviceCache cache);
  Devices(const Devices&) = delete;
  Devices& operator=(const Devices&) = delete;

  const std::shared_ptr<Client> client;
  Guarded<DeviceCache> cache;
  Guarded<TextMap<HeldList>> held_lists;  // user id -> the last list fetched
  Guarded<TextMap<std::int64_t>> repair_times;  // user and device id -> Unix ms
  // Held around every encryption and its saves, and by an incoming batch from
  // its first decryption to its commit; never across a network wait.
  net::AsyncMutex send_lock{LockName::send};
  std::atomic<bool> uploading_keys{false};
};

}  // namespace lumbrio::client
