// Incoming call signals of an account that is not the one shown: kept in
// memory, oldest first, until the front end switches to the account and
// takes them. Signals a minute old are of no use to a call engine any more.
#pragma once

#include "apps/desktop/client/calls/call_event.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace lumbrio::client::calls {

inline constexpr std::size_t PARKED_CALLS_MAX = 200;
inline constexpr std::int64_t PARKED_CALL_TTL_MS = 60'000;

struct ParkedCall {
  std::int64_t received_at = 0;  // Unix ms when parked
  CallEvent event;

  friend bool operator==(const ParkedCall&, const ParkedCall&) = default;
};

class ParkedCalls {
 public:
  // Drops the entries PARKED_CALL_TTL_MS old or older, then appends the
  // event unless PARKED_CALLS_MAX remain; false when it was dropped. One
  // holding of the lock for both.
  bool park(std::int64_t now, CallEvent event);
  // The entries younger than PARKED_CALL_TTL_MS, oldest first; empties the list.
  std::vector<ParkedCall> take(std::int64_t now);

 private:
  void prune(std::int64_t now);

  std::mutex mutex_;
  std::vector<ParkedCall> calls_;
};

}  // namespace lumbrio::client::calls
