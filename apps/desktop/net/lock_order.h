// The rank check of base/lock_ranks.h for AsyncMutex: which ranked locks each
// task holds. A task is known by its cancellation slot (the one every co_spawn
// with a bound slot has); a lock taken without one is checked only against the
// plain locks (RankedMutex) of the thread it runs on.
#pragma once

#include "base/lock_name.h"
#include "base/lock_order.h"

#include <boost/asio/cancellation_signal.hpp>

#include <cstdint>

namespace lumbrio::net::lock_order {

// One switch for both checks.
using ::lumbrio::lock_order::enabled;

// Before `task` waits for `name`: aborts with both names when it, or its thread
// through a plain lock, holds a lock of the same rank or ranked after it.
void check(const boost::asio::cancellation_slot& task, LockName name);

// `task` now holds `name`; the token goes to released() when it lets go.
std::uint64_t taken(const boost::asio::cancellation_slot& task, LockName name);
void released(std::uint64_t token) noexcept;

}  // namespace lumbrio::net::lock_order
