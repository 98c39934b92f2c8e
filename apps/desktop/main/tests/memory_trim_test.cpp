// The trim after a burst: when the heap's free figure says enough was freed,
// and that a trim gives a burst's freed pages back.
#include "apps/desktop/main/memory_trim.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace lumbrio::desktop {
namespace {

constexpr std::size_t MB = 1u << 20;

TEST(HeapTrimmer, TrimsOnceEnoughWasFreedSinceTheLowestFigure) {
  struct Look {
    std::size_t free_mb;
    bool trims;
  };
  // Bound 32 MB: a trim needs 32 MB more free than the lowest figure since the last trim.
  const std::vector<Look> looks = {
      {10, false},  // the first figure is the floor
      {41, false},  // 31 freed
      {42, true},   // 32 freed: a burst ended
      {42, false},  // a trim leaves the figure as it was: nothing new to give back
      {5, false},   // a burst takes the free memory again...
      {30, false},
      {37, true},   // ...and gives it back: 32 above its lowest point, though below the last trim's figure
  };
  HeapTrimmer trimmer(32 * MB);
  for (std::size_t i = 0; i < looks.size(); ++i)
    EXPECT_EQ(trimmer.should_trim(looks[i].free_mb * MB), looks[i].trims) << "look " << i;
}

#if defined(__GLIBC__)
std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

TEST(TrimHeap, GivesABurstsFreedPagesBack) {
  // A burst of 24 MB on a thread of its own (an arena of its own, as a pool
  // thread's is), freed but for every 16th block, so that no arena can
  // shrink from its top.
  constexpr std::size_t BLOCK = 16 * 1024;  // below the size glibc maps on its own
  std::vector<std::unique_ptr<char[]>> kept;
  std::thread([&] {
    std::vector<std::unique_ptr<char[]>> burst;
    for (std::size_t i = 0; i < 24 * MB / BLOCK; ++i) {
      burst.emplace_back(new char[BLOCK]);
      std::fill_n(burst.back().get(), BLOCK, static_cast<char>(i));
    }
    for (std::size_t i = 0; i < burst.size(); i += 16) kept.push_back(std::move(burst[i]));
  }).join();
  const auto free_bytes = heap_free_bytes();
  ASSERT_TRUE(free_bytes);
  EXPECT_GE(*free_bytes, 16 * MB);
  const std::size_t before = resident_bytes();
  ASSERT_TRUE(trim_heap());
  EXPECT_LE(resident_bytes() + 12 * MB, before);
}
#endif

}  // namespace
}  // namespace lumbrio::desktop
