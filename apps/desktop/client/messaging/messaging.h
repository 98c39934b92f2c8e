// The messaging state of one account: the devices it sends through, the
// message lock and the outbox's locks. Owned by the account object; messaging
// steps are given it.
#pragma once

#include "apps/desktop/client/devices/devices.h"
#include "apps/desktop/client/messaging/message_lock.h"
#include "apps/desktop/client/session/guarded.h"
#include "apps/desktop/client/session/keyed_hash.h"
#include "apps/desktop/net/async_mutex.h"

#include <atomic>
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
  // One outbox pass at a time; a later one waits and then makes its own.
  net::AsyncMutex outbox_lock{LockName::outbox};
  // Messages whose finish_send runs now.
  Guarded<TextSet> finishing_sends;
  // Outbox rows already reported unreadable in this run.
  Guarded<TextSet> unreadable_rows_told;
  // Set while a flush that met a full disk waits to try again.
  const std::shared_ptr<std::atomic<bool>> flush_retry_armed = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace lumbrio::client::messaging
