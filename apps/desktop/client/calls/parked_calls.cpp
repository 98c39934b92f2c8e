/*
 * Holds call events in arrival order behind a mutex; parking and taking both prune by age first,
 * so expired entries neither use up the limit nor reach the front end.
 */
#include "apps/desktop/client/calls/parked_calls.h"

#include "apps/desktop/client/calls/calls_state.h"
#include "apps/desktop/client/session/client.h"

#include "base/saturating.h"

#include <algorithm>
#include <utility>

namespace lumbrio::client::calls {

// The caller must hold the mutex. An entry parked at 0 survives at 59,999 and is dropped at
// 60,000.
void ParkedCalls::prune(std::int64_t now) {
  std::erase_if(calls_, [&](const ParkedCall& c) { return saturating_sub(now, c.received_at) >= PARKED_CALL_TTL_MS; });
}

bool ParkedCalls::park(std::int64_t now, CallEvent event) {
  std::lock_guard lock(mutex_);
  prune(now);
  if (calls_.size() >= PARKED_CALLS_MAX) return false;
  calls_.push_back(ParkedCall{now, std::move(event)});
  return true;
}

std::vector<ParkedCall> ParkedCalls::take(std::int64_t now) {
  std::lock_guard lock(mutex_);
  prune(now);
  return std::exchange(calls_, {});
}

std::vector<ParkedCall> take_parked_calls(CallsState& calls, const Client& client) {
  return calls.parked.take(now_ms(client));
}

}  // namespace lumbrio::client::calls
