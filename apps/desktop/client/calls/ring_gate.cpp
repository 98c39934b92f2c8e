/*
 * Chooses between raising the window, only notifying and staying quiet, from a mutex-guarded map
 * of each caller's last ring time.
 */
#include "apps/desktop/client/calls/ring_gate.h"

#include "base/saturating.h"

#include <algorithm>

namespace lumbrio::client::calls {

std::atomic<bool> CALL_GOING_ON{false};

Ring RingGate::ring(std::string_view caller, std::int64_t now, bool call_going_on) {
  std::lock_guard lock(mutex_);
  const auto quiet = [&](std::int64_t at) { return saturating_sub(now, at) < RING_QUIET_MS; };
  auto [it, first] = last_ring_.try_emplace(std::string(caller), now);
  const bool again = !first && quiet(it->second);
  // Renewed even for a quiet ring, after the old time was compared: with rings at 0, 40,000 and
  // 80,000 ms, the third is still quiet.
  it->second = now;
  if (first && last_ring_.size() > RING_CALLERS_MAX) {
    std::erase_if(last_ring_, [&](const auto& entry) { return !quiet(entry.second); });
    // Still full of callers ringing now: the one that rang longest ago goes.
    while (last_ring_.size() > RING_CALLERS_MAX) {
      last_ring_.erase(std::ranges::min_element(last_ring_, {}, [](const auto& e) { return e.second; }));
    }
  }
  if (again) return Ring::quiet;
  return call_going_on ? Ring::notify : Ring::raise;
}

}  // namespace lumbrio::client::calls
