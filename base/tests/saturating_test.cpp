/*
 * Checks the saturating helpers just past each bound and on ordinary values, so that both the
 * overflow branch and the plain result are covered. The arithmetic runs on 64-bit signed numbers,
 * the casts on 32-bit and 64-bit ones.
 */
#include "base/saturating.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumbrio {
namespace {

constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
constexpr auto MIN = std::numeric_limits<std::int64_t>::min();

TEST(Saturating, StopsAtTheBoundsInsteadOfWrapping) {
  EXPECT_EQ(saturating_add<std::int64_t>(MAX, 1), MAX);
  EXPECT_EQ(saturating_add<std::int64_t>(MIN, -1), MIN);
  EXPECT_EQ(saturating_add<std::int64_t>(40, 2), 42);
  EXPECT_EQ(saturating_sub<std::int64_t>(MIN, 1), MIN);
  // Negating MIN gives 2^63, one more than MAX can hold.
  EXPECT_EQ(saturating_sub<std::int64_t>(0, MIN), MAX);
  EXPECT_EQ(saturating_sub<std::int64_t>(5, 7), -2);
  EXPECT_EQ(saturating_mul<std::int64_t>(MAX / 2, 3), MAX);
  EXPECT_EQ(saturating_mul<std::int64_t>(MIN / 2, 3), MIN);
  EXPECT_EQ(saturating_mul<std::int64_t>(-4, 1000), -4000);
  EXPECT_EQ(clamp_to_u32(-1), 0u);
  EXPECT_EQ(clamp_to_u32(MAX), 4'294'967'295u);
  EXPECT_EQ(clamp_to_u32(7), 7u);
}

TEST(Saturating, CastsFloatingPointIntoTheRangeWithoutUndefinedValues) {
  EXPECT_EQ(saturating_cast<std::int32_t>(1e308), 2'147'483'647);
  EXPECT_EQ(saturating_cast<std::int32_t>(-1e308), -2'147'483'647 - 1);
  EXPECT_EQ(saturating_cast<std::int32_t>(std::nan("")), 0);
  EXPECT_EQ(saturating_cast<std::int32_t>(-7.9), -7);
  // 9.3e18 lies above 2^63, about 9.22e18, so the upper bound is returned before any cast.
  EXPECT_EQ(saturating_cast<std::int64_t>(9.3e18), MAX);
}

}  // namespace
}  // namespace lumbrio
