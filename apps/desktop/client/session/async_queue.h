// A first-in-first-out queue between coroutines on any threads: bounded or
// not, one consumer, producers that wait for room or give up at once. Closing
// drops what waits and wakes everyone, waiting producers included (Asio's
// channels leave a producer that waits for room asleep when they are closed).
// A waiting coroutine is resumed through its executor later, or, with
// Resume::at_once, right inside the producer's call when the producer runs on
// that executor already (a strand's own task): one hand-off less, for queues
// whose producers hold no lock while they hand over and expect the consumer
// to have run up to its next wait when the call returns. wake() always
// resumes later.
#pragma once

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace lumbrio::client {

template <class T>
class AsyncQueue {
 public:
  static constexpr std::size_t UNBOUNDED = std::numeric_limits<std::size_t>::max();
  enum class Resume { later, at_once };

  explicit AsyncQueue(std::size_t capacity = UNBOUNDED, Resume resume = Resume::later)
      : capacity_(capacity), at_once_(resume == Resume::at_once) {}
  AsyncQueue(const AsyncQueue&) = delete;
  AsyncQueue& operator=(const AsyncQueue&) = delete;

  // False when the queue is full or closed; the item is dropped then.
  bool try_push(T item) {
    std::unique_lock lock(mutex_);
    return offer(lock, item, How::as_queue);
  }

  // Waits for room; false once the queue is closed.
  boost::asio::awaitable<bool> push(T item) {
    {
      std::unique_lock lock(mutex_);
      if (closed_) co_return false;
      if (offer(lock, item, How::as_queue)) co_return true;
    }
    co_return co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(bool)>(
        [this, &item](auto handler) { wait_for_room(std::move(item), std::move(handler)); },
        boost::asio::use_awaitable);
  }

  // The oldest item; nothing once the queue is closed, or when the wait was
  // cancelled.
  boost::asio::awaitable<std::optional<T>> pop() { return next(false); }

  // pop(), that also ends with nothing when wake() is called while it waits;
  // woken() then tells that from closing and cancelling.
  boost::asio::awaitable<std::optional<T>> pop_unless_woken() { return next(true); }

  // Ends a wait of pop_unless_woken(), if one waits.
  void wake() {
    std::unique_lock lock(mutex_);
    if (!popper_ || !popper_->wakeable) return;
    auto popper = std::exchange(popper_, nullptr);
    woken_ = true;
    lock.unlock();
    popper->resume(std::nullopt, How::later);
  }

  // Whether the last pop_unless_woken() ended by wake().
  bool woken() const {
    std::lock_guard lock(mutex_);
    return woken_;
  }

  void close() {
    std::unique_lock lock(mutex_);
    closed_ = true;
    items_.clear();
    auto popper = std::exchange(popper_, nullptr);
    auto pushers = std::exchange(pushers_, {});
    lock.unlock();
    if (popper) popper->resume(std::nullopt, How::as_queue);
    for (auto& p : pushers) p->resume(false, How::as_queue);
  }

  bool closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

 private:
  enum class How { as_queue, later };
  template <class Arg>
  using Resumer = std::function<void(Arg, How)>;
  struct Popper {
    Resumer<std::optional<T>> resume;
    bool wakeable = false;
  };
  struct Pusher {
    T item;
    Resumer<bool> resume;
  };

  // Resumes the waiting coroutine on its own executor, keeping that executor
  // busy meanwhile.
  template <class Arg, class Handler>
  Resumer<Arg> resumer(Handler handler) const {
    namespace asio = boost::asio;
    auto work = asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
    auto shared = std::make_shared<Handler>(std::move(handler));
    return [shared, work, at_once = at_once_](Arg value, How how) {
      auto resume = [shared, value = std::move(value)]() mutable { std::move(*shared)(std::move(value)); };
      if (how == How::as_queue && at_once) asio::dispatch(work, std::move(resume));
      else asio::post(work, std::move(resume));
    };
  }

  boost::asio::awaitable<std::optional<T>> next(bool wakeable) {
    {
      std::unique_lock lock(mutex_);
      if (wakeable) woken_ = false;
      if (auto item = take(lock)) co_return item;
      if (closed_) co_return std::nullopt;
    }
    co_return co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(std::optional<T>)>(
        [this, wakeable](auto handler) { wait_for_item(std::move(handler), wakeable); }, boost::asio::use_awaitable);
  }

  // Hands the item to the waiting consumer or keeps it; false when full or closed.
  bool offer(std::unique_lock<std::mutex>& lock, T& item, How how) {
    if (closed_) return false;
    if (popper_) {
      auto popper = std::exchange(popper_, nullptr);
      lock.unlock();
      popper->resume(std::move(item), how);
      return true;
    }
    if (items_.size() >= capacity_) return false;
    items_.push_back(std::move(item));
    return true;
  }

  // The oldest item, letting the longest-waiting producer in behind it.
  std::optional<T> take(std::unique_lock<std::mutex>& lock) {
    if (items_.empty()) return std::nullopt;
    std::optional<T> item(std::move(items_.front()));
    items_.pop_front();
    if (!pushers_.empty()) {
      auto pusher = std::move(pushers_.front());
      pushers_.pop_front();
      items_.push_back(std::move(pusher->item));
      lock.unlock();
      pusher->resume(true, How::as_queue);
    }
    return item;
  }

  template <class Handler>
  void wait_for_room(T item, Handler handler) {
    auto resume = resumer<bool>(std::move(handler));
    std::unique_lock lock(mutex_);
    if (closed_) {
      lock.unlock();
      resume(false, How::as_queue);
      return;
    }
    if (offer(lock, item, How::as_queue)) {  // room was made while we got ready
      resume(true, How::as_queue);
      return;
    }
    pushers_.push_back(std::make_shared<Pusher>(Pusher{std::move(item), std::move(resume)}));
  }

  template <class Handler>
  void wait_for_item(Handler handler, bool wakeable) {
    auto slot = boost::asio::get_associated_cancellation_slot(handler);
    auto resume = resumer<std::optional<T>>(std::move(handler));
    std::unique_lock lock(mutex_);
    if (auto item = take(lock)) {
      resume(std::move(item), How::as_queue);
      return;
    }
    if (closed_) {
      lock.unlock();
      resume(std::nullopt, How::as_queue);
      return;
    }
    auto popper = std::make_shared<Popper>(Popper{std::move(resume), wakeable});
    popper_ = popper;
    if (slot.is_connected()) {
      slot.assign([this, weak = std::weak_ptr<Popper>(popper)](boost::asio::cancellation_type) {
        std::unique_lock lock(mutex_);
        auto waiting = weak.lock();
        if (!waiting || popper_ != waiting) return;  // already served
        popper_.reset();
        lock.unlock();
        waiting->resume(std::nullopt, How::as_queue);
      });
    }
  }

  mutable std::mutex mutex_;
  std::deque<T> items_;
  const std::size_t capacity_;
  const bool at_once_;
  bool closed_ = false;
  bool woken_ = false;
  std::shared_ptr<Popper> popper_;
  std::deque<std::shared_ptr<Pusher>> pushers_;
};

}  // namespace lumbrio::client
