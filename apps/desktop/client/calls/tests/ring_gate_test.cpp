// Which rings of a caller notify and bring the window forward.
#include "apps/desktop/client/calls/ring_gate.h"

#include <gtest/gtest.h>

#include <string>

namespace lumbrio::client::calls {
namespace {

TEST(RingGate, ACallerRingsOncePerRingAndNeverRaisesTheWindowDuringACall) {
  struct Step {
    const char* proves;
    std::string caller;
    std::int64_t at;
    bool in_call;
    Ring ring;
  };
  const Step steps[] = {
      {"a first ring raises the window", "u-a", 1'000, false, Ring::raise},
      {"the same caller a moment later is quiet", "u-a", 2'000, false, Ring::quiet},
      {"and stays quiet while it keeps trying", "u-a", 2'000 + RING_QUIET_MS - 1, false, Ring::quiet},
      {"another caller during a call only notifies", "u-b", 50'000, true, Ring::notify},
      {"once the caller's last ring is over it rings again", "u-a", 2'000 + 2 * RING_QUIET_MS, false, Ring::raise},
  };
  RingGate gate;
  for (const auto& s : steps) EXPECT_EQ(gate.ring(s.caller, s.at, s.in_call), s.ring) << s.proves;
}

TEST(RingGate, ManyCallersKeepTheNewestAndForgetNoneStillRinging) {
  RingGate gate;
  const auto at = [](std::size_t i) { return static_cast<std::int64_t>(10 + i); };
  for (std::size_t i = 0; i <= RING_CALLERS_MAX; ++i) EXPECT_EQ(gate.ring("u-" + std::to_string(i), at(i), false), Ring::raise);
  // u-0 rang longest ago and made room for the last; the others are still remembered.
  const std::int64_t later = at(RING_CALLERS_MAX) + 1;
  EXPECT_EQ(gate.ring("u-1", later, false), Ring::quiet);
  EXPECT_EQ(gate.ring("u-0", later, false), Ring::raise);
}

}  // namespace
}  // namespace lumbrio::client::calls
