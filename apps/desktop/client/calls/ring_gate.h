// How often one caller may ring the user: a ring notifies (and, unless a call
// is going on, raises the window) once; further rings from the same caller
// while the last one would still ring, a flood of fresh call ids or a call
// tried again while the user is busy, still reach the call engine but
// neither notify nor raise anything.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lumbrio::client::calls {

// A ring lasts this long; each further ring of the caller starts it again.
inline constexpr std::int64_t RING_QUIET_MS = 45'000;
inline constexpr std::size_t RING_CALLERS_MAX = 256;

// True while the front end reports a call going on (`set_in_call`): the
// program has one call at a time, so a ring then is answered "busy" and
// must not pull the window forward.
extern std::atomic<bool> CALL_GOING_ON;

enum class Ring {
  raise,   // notify and bring the window forward
  notify,  // notify only: a call is going on
  quiet,   // neither: the caller rang a moment ago
};

class RingGate {
 public:
  // `now`: steady milliseconds. One holding of the lock.
  Ring ring(std::string_view caller, std::int64_t now, bool call_going_on);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::int64_t> last_ring_;
};

}  // namespace lumbrio::client::calls
