/*
 * A coroutine samples the heap's free bytes at each interval and passes them to a HeapTrimmer,
 * which remembers the lowest figure and asks for a trim once enough has been freed above it.
 */
#include "apps/desktop/main/memory_trim.h"

#include "apps/desktop/main/main_log.h"

#include <spdlog/spdlog.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lumbrio::desktop {

std::optional<std::size_t> heap_free_bytes() {
#if defined(__GLIBC__)
  return mallinfo2().fordblks;
#else
  return std::nullopt;
#endif
}

bool HeapTrimmer::should_trim(std::size_t free_bytes) {
  // Keeps lowest_ at or below free_bytes, so the unsigned subtraction below cannot wrap. With the
  // 32 MB bound, looks at 50, 10 and 45 MB free trim on the third, 35 MB above the low.
  if (!lowest_ || free_bytes < *lowest_) lowest_ = free_bytes;
  if (free_bytes - *lowest_ < freed_bytes_) return false;
  // Trimming leaves the figure as it is (the pages stay free chunks): it is the new floor.
  lowest_ = free_bytes;
  return true;
}

bool trim_heap() {
#if defined(__GLIBC__)
  malloc_trim(0);
  return true;
#else
  return false;
#endif
}

boost::asio::awaitable<void> keep_heap_trimmed(std::shared_ptr<net::Clock> clock, std::chrono::milliseconds interval) {
  HeapTrimmer trimmer;
  while (true) {
    co_await clock->sleep(interval);
    const auto free_bytes = heap_free_bytes();
    // Without glibc the first look ends the coroutine.
    if (!free_bytes) co_return;
    if (trimmer.should_trim(*free_bytes) && trim_heap())
      log().debug("boş bellek sisteme geri verildi ({} MB boştu)", *free_bytes >> 20);
  }
}

}  // namespace lumbrio::desktop
