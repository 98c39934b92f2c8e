// A value behind its own lock. Guarded hands the value to a function that
// cannot await, so a plain mutex is never held across a suspension;
// AsyncGuarded gives a coroutine the value for as long as it holds the lock.
#pragma once

#include "apps/desktop/net/async_mutex.h"
#include "base/lock_name.h"
#include "base/ranked_mutex.h"

#include <boost/asio/awaitable.hpp>

#include <mutex>
#include <utility>

namespace lumbrio::client {

template <class T>
class Guarded {
 public:
  template <class... Args>
  explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  template <class F>
  decltype(auto) with(F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(value_);
  }
  template <class F>
  decltype(auto) with(F&& f) const {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(value_);
  }

 private:
  // One rank for every guarded value: `with` cannot await, and its function
  // takes no other lock, so no two values' locks are ever held together.
  mutable RankedMutex<std::mutex> mutex_{LockName::guarded_value};
  T value_;
};

template <class T>
class AsyncGuarded {
 public:
  class Access {
   public:
    Access(net::AsyncMutex::Guard guard, T* value) : guard_(std::move(guard)), value_(value) {}
    T& operator*() const noexcept { return *value_; }
    T* operator->() const noexcept { return value_; }
    // Lets the lock go before the end of the scope, around a network request say.
    void release() {
      guard_.release();
      value_ = nullptr;
    }

   private:
    net::AsyncMutex::Guard guard_;
    T* value_;
  };

  // A value under a lock of the rank table (base/lock_ranks.h).
  template <class... Args>
  explicit AsyncGuarded(LockName name, Args&&... args) : mutex_(name), value_(std::forward<Args>(args)...) {}
  AsyncGuarded(const AsyncGuarded&) = delete;
  AsyncGuarded& operator=(const AsyncGuarded&) = delete;

  boost::asio::awaitable<Access> lock() {
    auto guard = co_await mutex_.lock();
    co_return Access(std::move(guard), &value_);
  }

  bool locked() const { return mutex_.locked(); }

 private:
  net::AsyncMutex mutex_;
  T value_;
};

}  // namespace lumbrio::client
