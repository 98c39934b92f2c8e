// A blocking load-change-save of contact records, run on the blocking pool
// under the client's contact lock: a change another writer saves meanwhile is
// never written over with a stale copy. The lock is not re-entrant, so code
// that already holds it calls the blocking step directly.
#pragma once

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/blocking.h"

#include <boost/asio/awaitable.hpp>

#include <type_traits>
#include <utility>

namespace lumbrio::client {

template <typename F>
boost::asio::awaitable<std::invoke_result_t<F>> change_contacts(Client& client, F change) {
  const auto held = co_await client.contact_lock.lock();
  co_return co_await net::run_blocking(client.blocking, std::move(change));
}

}  // namespace lumbrio::client
