// FIFO coroutine mutex.
#include "apps/desktop/net/async_mutex.h"

#include "apps/desktop/net/lock_order.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/execution.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/this_coro.hpp>

namespace lumbrio::net {

namespace asio = boost::asio;

// Passes one mutex between coroutines in order of arrival. lock() takes it when locked_ is false
// and otherwise parks its handler through enqueue(). unlock() hands it to the front waiter while
// locked_ stays true, so a newcomer cannot slip in between. Hand-over and cancellation both take
// the resume function out of the Waiter under m_, so only one of them calls it.
asio::awaitable<AsyncMutex::Guard> AsyncMutex::lock() {
  asio::cancellation_slot task;
  if (name_ != LockName::unranked && lock_order::enabled()) {
    task = (co_await asio::this_coro::cancellation_state).slot();
    lock_order::check(task, name_);
  }
  bool free = false;
  {
    std::lock_guard g(m_);
    free = !locked_;
    locked_ = true;
  }
  if (!free) {
    co_await asio::async_initiate<decltype(asio::use_awaitable), void(boost::system::error_code)>(
        [this](auto handler) { enqueue(std::move(handler)); }, asio::use_awaitable);
  }
  // With checks off or an unranked name the slot is unconnected, and the token is 0, which
  // released() ignores.
  co_return Guard(this, lock_order::taken(task, name_));
}

template <class Handler>
void AsyncMutex::enqueue(Handler&& handler) {
  // Slot and executor are read before the handler is moved away below.
  auto slot = asio::get_associated_cancellation_slot(handler);
  // Tracked work keeps the executor's context from running out of work while the waiter is parked.
  auto work = asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
  // std::function needs a copyable target, and a shared pointer gives a move-only handler one.
  auto shared = std::make_shared<Handler>(std::move(handler));
  auto waiter = std::make_shared<Waiter>();
  waiter->resume = [shared, work](boost::system::error_code ec) mutable {
    asio::post(work, [shared, ec]() mutable { std::move (*shared)(ec); });
  };
  std::unique_lock g(m_);
  // An unlock() since lock() looked found no waiter and cleared locked_. Parking now would leave
  // nobody to wake this coroutine.
  if (!locked_) {  // released while we were getting ready
    locked_ = true;
    g.unlock();
    waiter->resume({});
    return;
  }
  auto it = waiters_.insert(waiters_.end(), waiter);
  if (slot.is_connected()) {
    slot.assign([this, it, weak = std::weak_ptr<Waiter>(waiter)](asio::cancellation_type) {
      std::unique_lock g(m_);
      auto w = weak.lock();
      // Checked before the erase, because the iterator is no longer valid once unlock() has popped
      // the waiter.
      if (!w || !w->resume) return;  // already handed the mutex
      auto resume = std::move(w->resume);
      w->resume = nullptr;
      waiters_.erase(it);
      g.unlock();
      resume(asio::error::operation_aborted);
    });
  }
}

AsyncMutex::Guard AsyncMutex::try_lock() {
  std::lock_guard g(m_);
  if (locked_) return Guard();
  locked_ = true;
  return Guard(this);
}

bool AsyncMutex::locked() const {
  std::lock_guard g(m_);
  return locked_;
}

void AsyncMutex::unlock(std::uint64_t rank_token) {
  lock_order::released(rank_token);
  std::unique_lock g(m_);
  while (!waiters_.empty()) {
    auto w = waiters_.front();
    waiters_.pop_front();
    if (!w->resume) continue;
    auto resume = std::move(w->resume);
    w->resume = nullptr;
    g.unlock();
    resume({});  // ownership passes straight to the next waiter
    return;
  }
  locked_ = false;
}

}  // namespace lumbrio::net
