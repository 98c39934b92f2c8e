// A plain mutex with a rank of lock_ranks.h, for locks taken off the async
// tasks (the store's connection, on the blocking pool) where the task check of
// net::AsyncMutex has no task to go by: in check builds a thread that takes it
// while holding a plain lock of its rank or after it aborts with both names.
// Release builds keep no record; the cost is one call around the mutex's own.
#pragma once

#include "base/lock_name.h"

#include <mutex>

namespace lumbrio {

template <class Mutex>
class RankedMutex {
 public:
  explicit RankedMutex(LockName name) noexcept : name_(name) {}
  RankedMutex(const RankedMutex&) = delete;
  RankedMutex& operator=(const RankedMutex&) = delete;

  void lock();
  void unlock();

 private:
  const LockName name_;
  Mutex m_;
};

extern template class RankedMutex<std::mutex>;
extern template class RankedMutex<std::recursive_mutex>;

}  // namespace lumbrio
