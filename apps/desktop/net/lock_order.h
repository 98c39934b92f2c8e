// The rank check of lock_ranks.h, for AsyncMutex: which ranked locks each task
// holds. A task is known by its cancellation slot (the one every co_spawn with
// a bound slot has); a lock taken without one is not checked.
#pragma once

#include "apps/desktop/net/lock_name.h"

#include <boost/asio/cancellation_signal.hpp>

#include <cstdint>

namespace lumbrio::net::lock_order {

// False where the build has the check off (Release).
bool enabled() noexcept;

// Before `task` waits for `name`: aborts with both names when it holds a
// lock of the same rank or ranked after it.
void check(const boost::asio::cancellation_slot& task, LockName name);

// `task` now holds `name`; the token goes to released() when it lets go.
std::uint64_t taken(const boost::asio::cancellation_slot& task, LockName name);
void released(std::uint64_t token) noexcept;

}  // namespace lumbrio::net::lock_order
