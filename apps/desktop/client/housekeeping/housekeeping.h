// The housekeeping of one account: a pass at once, then one 15 s after the
// end of each pass, none while the account is leaving (a logout under way). A pass removes expired
// disappearing messages (at most 500), drops stories a day old, sends due
// scheduled messages and fires due reminders; a failure ends its own step
// only. Each list's rest is saved before anything of it is sent or fired, so
// nothing goes out twice.
#pragma once

#include "apps/desktop/client/messaging/messaging.h"
#include "apps/desktop/client/scheduled/schedules.h"
#include "apps/desktop/client/stories/stories.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace lumbrio::client::housekeeping {

inline constexpr std::chrono::milliseconds HOUSEKEEPING_PAUSE{15'000};
inline constexpr std::size_t EXPIRED_PER_PASS = 500;
// A reminder later than this is dropped without a word.
inline constexpr std::int64_t REMINDER_LATE_MAX_MS = 21'600'000;

// The feature states a pass works on; held for the life of the loop.
struct HousekeepingStates {
  std::shared_ptr<messaging::Messaging> messaging;
  std::shared_ptr<stories::Stories> stories;
  std::shared_ptr<scheduled::Schedules> schedules;
};

// One pass. Checks the account's `leaving` before each step and stops there.
boost::asio::awaitable<void> housekeeping_pass(const HousekeepingStates& states);

// Passes until the account stops, skipping those that fall while `leaving` is set.
boost::asio::awaitable<void> run_housekeeping(HousekeepingStates states);

}  // namespace lumbrio::client::housekeeping
