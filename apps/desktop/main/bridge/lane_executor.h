// The blocking pool as the serial lane's executor. The lane's bodies spend
// their time in store calls, so they live where those may block: a store call
// of a body then runs at once on the lane's own thread (`net::run_blocking`),
// without the hand-offs to another pool and back.
//
// A handler queued on it counts as the pool's work, as every post does; a
// lane coroutine parked on a lock or on the runtime does not (the executor
// has no outstanding-work property to track). Joining the pool after the
// runtime stopped thus never waits for a command nothing can resume any more,
// as with the runtime's own coroutines.
#pragma once

#include <boost/asio/execution.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/require.hpp>
#include <boost/asio/thread_pool.hpp>

#include <utility>

namespace lumbrio::bridge {

class LaneExecutor {
 public:
  explicit LaneExecutor(boost::asio::thread_pool& pool) noexcept
      : pool_(boost::asio::require(pool.get_executor(), boost::asio::execution::blocking.never)) {}

  boost::asio::execution_context& query(boost::asio::execution::context_t) const noexcept {
    return boost::asio::query(pool_, boost::asio::execution::context);
  }
  static constexpr boost::asio::execution::blocking_t query(boost::asio::execution::blocking_t) noexcept {
    return boost::asio::execution::blocking.never;
  }
  LaneExecutor require(boost::asio::execution::blocking_t::never_t) const noexcept { return *this; }

  // Never runs `f` inside the caller, even on a thread of the pool.
  template <class F>
  void execute(F&& f) const {
    pool_.execute(std::forward<F>(f));
  }

  friend bool operator==(const LaneExecutor& a, const LaneExecutor& b) noexcept { return a.pool_ == b.pool_; }
  friend bool operator!=(const LaneExecutor& a, const LaneExecutor& b) noexcept { return !(a == b); }

 private:
  using Pool = decltype(boost::asio::require(std::declval<boost::asio::thread_pool::executor_type>(),
                                             boost::asio::execution::blocking.never));
  Pool pool_;
};

}  // namespace lumbrio::bridge
