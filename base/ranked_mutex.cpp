// Out of line so that the switch LUMBRIO_LOCK_ORDER_CHECKS is this file's alone.
#include "base/ranked_mutex.h"

#include "base/lock_order.h"

#include <type_traits>

namespace lumbrio {

template <class Mutex>
void RankedMutex<Mutex>::lock() {
#ifdef LUMBRIO_LOCK_ORDER_CHECKS
  lock_order::check_thread(name_, this, std::is_same_v<Mutex, std::recursive_mutex>);
  m_.lock();
  lock_order::thread_took(name_, this);
#else
  m_.lock();
#endif
}

template <class Mutex>
void RankedMutex<Mutex>::unlock() {
#ifdef LUMBRIO_LOCK_ORDER_CHECKS
  lock_order::thread_released(this);
#endif
  m_.unlock();
}

template class RankedMutex<std::mutex>;
template class RankedMutex<std::recursive_mutex>;

}  // namespace lumbrio
