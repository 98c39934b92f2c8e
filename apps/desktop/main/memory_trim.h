// Giving the heap's free memory back after a burst. glibc keeps what a burst
// freed inside its arenas (one per thread that allocated much) and returns
// pages to the system only from the top of each heap on its own, so a burst
// of messages leaves the program hundreds of MB larger than its live heap.
// A look every few seconds: once at least TRIM_FREED_BYTES were freed since
// the heap's lowest free figure, the free pages are given back
// (malloc_trim). A quiet program is only looked at.
#pragma once

#include "apps/desktop/net/clock.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

namespace lumbrio::desktop {

inline constexpr std::size_t TRIM_FREED_BYTES = 32u << 20;
inline constexpr std::chrono::seconds TRIM_CHECK_INTERVAL{5};

// The bytes the heap's arenas hold free; none where the C library does not tell.
std::optional<std::size_t> heap_free_bytes();

// Decides from one look at the heap's free bytes at a time.
class HeapTrimmer {
 public:
  explicit HeapTrimmer(std::size_t freed_bytes = TRIM_FREED_BYTES) : freed_bytes_(freed_bytes) {}
  // True when the free pages should go back now: `free_bytes` lies at least
  // the bound above the lowest figure since the last trim.
  bool should_trim(std::size_t free_bytes);

 private:
  const std::size_t freed_bytes_;
  std::optional<std::size_t> lowest_;
};

// Gives the free pages of every arena back; false where the C library cannot.
bool trim_heap();

// Never ends (until cancelled): the look every `interval`.
boost::asio::awaitable<void> keep_heap_trimmed(std::shared_ptr<net::Clock> clock, std::chrono::milliseconds interval);

}  // namespace lumbrio::desktop
