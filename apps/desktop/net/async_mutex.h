// A first-in-first-out mutex for coroutines: Asio has none. Waiters resume on
// their own executors in the order they asked; a cancelled waiter leaves the line.
// A mutex named in base/lock_ranks.h is checked against that order when taken
// (try_lock cannot wait, so it is neither checked nor recorded).
#pragma once

#include "base/lock_name.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

namespace lumbrio::net {

class AsyncMutex {
 public:
  // Releases the mutex when it goes out of scope.
  class Guard {
   public:
    Guard() = default;
    explicit Guard(AsyncMutex* m, std::uint64_t rank_token = 0) : m_(m), rank_token_(rank_token) {}
    Guard(Guard&& o) noexcept : m_(std::exchange(o.m_, nullptr)), rank_token_(std::exchange(o.rank_token_, 0)) {}
    Guard& operator=(Guard&& o) noexcept {
      if (this != &o) {
        release();
        m_ = std::exchange(o.m_, nullptr);
        rank_token_ = std::exchange(o.rank_token_, 0);
      }
      return *this;
    }
    ~Guard() { release(); }
    void release() {
      if (m_) std::exchange(m_, nullptr)->unlock(std::exchange(rank_token_, 0));
    }
    bool owns() const noexcept { return m_ != nullptr; }

   private:
    AsyncMutex* m_ = nullptr;
    std::uint64_t rank_token_ = 0;  // its entry among the held locks of lock_order.h
  };

  // Every mutex says where it stands in base/lock_ranks.h; LockName::unranked
  // only where it is no account's lock (a test of the line alone).
  explicit AsyncMutex(LockName name) : name_(name) {}
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  // Waits for the mutex; throws operation_aborted when cancelled while waiting.
  boost::asio::awaitable<Guard> lock();

  // Takes the mutex only if it is free at once.
  Guard try_lock();

  bool locked() const;

 private:
  struct Waiter {
    std::function<void(boost::system::error_code)> resume;
  };

  template <class Handler>
  void enqueue(Handler&& handler);
  void unlock(std::uint64_t rank_token);

  const LockName name_;
  mutable std::mutex m_;
  bool locked_ = false;
  std::list<std::shared_ptr<Waiter>> waiters_;
};

}  // namespace lumbrio::net
