// One lock per account around every load-change-save of a stored message
// (status changes, receipts, edits, reactions, deletions): without it a stale
// copy written last undoes a change saved in between, and a status moves
// backwards. Not re-entrant: code that holds it passes its guard on to the
// forms that do not take it again.
#pragma once

#include "apps/desktop/net/async_mutex.h"

#include <boost/asio/awaitable.hpp>

namespace lumbrio::client::messaging {

class MessageLock {
 public:
  using Guard = net::AsyncMutex::Guard;
  boost::asio::awaitable<Guard> lock() { return mutex_.lock(); }

 private:
  net::AsyncMutex mutex_{LockName::message};
};

}  // namespace lumbrio::client::messaging
