/*
 * Runs run_blocking, ManualClock and AsyncMutex through small coroutines and compares what these
 * recorded with the expected order or value. The clock and mutex tests go in rounds on one thread:
 * poll() runs the tasks until they all wait, advance() or a release makes some ready, and the next
 * poll() resumes them. The run_blocking tests use real pool threads instead, and join the pool
 * before they read the results.
 */
#include "apps/desktop/net/async_mutex.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/net/clock.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace lumbrio::net {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using namespace asio::experimental::awaitable_operators;

// The work runs on a pool thread and the caller resumes on its own strand,
// for a value, for void and for a thrown error alike.
TEST(RunBlocking, WorksOnThePoolAndResumesOnTheCallersStrand) {
  asio::io_context io;
  asio::thread_pool pool(1);
  auto strand = asio::make_strand(io);
  std::vector<std::string> log;
  auto on_pool = [&] { return pool.get_executor().running_in_this_thread(); };
  asio::co_spawn(strand, [&]() -> asio::awaitable<void> {
    // Only the test's own thread calls io.run(), so this id has to come back after every await,
    // which the last check of the coroutine relies on.
    const auto caller = std::this_thread::get_id();
    const int v = co_await run_blocking(pool, [&] {
      EXPECT_TRUE(on_pool());
      EXPECT_NE(std::this_thread::get_id(), caller);
      return 7;
    });
    // A resumption on the wrong executor changes the logged text, so the one comparison at the end
    // checks both the values and where they arrived.
    log.push_back(strand.running_in_this_thread() ? "value " + std::to_string(v) : "value off strand");
    co_await run_blocking(pool, [&] { EXPECT_TRUE(on_pool()); });
    log.push_back(strand.running_in_this_thread() ? "void" : "void off strand");
    try {
      co_await run_blocking(pool, []() -> int { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error& e) {
      log.push_back(std::string(e.what()) + (strand.running_in_this_thread() ? "" : " off strand"));
    }
    EXPECT_EQ(std::this_thread::get_id(), caller);
  }, asio::detached);
  io.run();
  pool.join();
  // An exception that left the coroutine would be dropped by asio::detached; it would show here as
  // a log that stops short.
  EXPECT_EQ(log, (std::vector<std::string>{"value 7", "void", "boom"}));
}

// A cancellation emitted on the caller's strand while the work runs touches
// only the caller's frame on that strand: the work finishes and its value
// comes back there.
TEST(RunBlocking, ACancellationOnTheStrandMeanwhileLeavesTheWorkWhole) {
  asio::io_context io;
  asio::thread_pool pool(1);
  auto strand = asio::make_strand(io);
  asio::cancellation_signal cancel;
  // The two promises fix the order of events: `started` says the work occupies the pool thread,
  // and `go_on` keeps it there until the cancellation has been emitted.
  std::promise<void> started;
  std::promise<void> go_on;
  std::optional<int> got;
  bool on_strand = false;
  asio::co_spawn(strand, [&]() -> asio::awaitable<void> {
    got = co_await run_blocking(pool, [&] {
      started.set_value();
      go_on.get_future().wait();
      return 5;
    });
    on_strand = strand.running_in_this_thread();
  }, asio::bind_cancellation_slot(cancel.slot(), asio::detached));
  // The test's thread blocks on the promises below, so the strand needs another thread to run on.
  std::thread runner([&] { io.run(); });
  started.get_future().wait();
  std::promise<void> emitted;
  // Emitted on the strand because a cancellation signal must not be used from two threads at once,
  // and the coroutine's own use of its slot happens there.
  asio::post(strand, [&] {
    cancel.emit(asio::cancellation_type::terminal);
    emitted.set_value();
  });
  emitted.get_future().wait();
  go_on.set_value();
  runner.join();
  pool.join();
  // Plain variables written on the runner's thread; its join is what makes reading them here well
  // ordered.
  EXPECT_EQ(got, 5);
  EXPECT_TRUE(on_strand);
}

TEST(RunBlocking, OnThePoolAlreadyRunsAtOnce) {
  asio::thread_pool pool(1);
  bool same_thread = false;
  asio::co_spawn(pool, [&]() -> asio::awaitable<void> {
    const auto caller = std::this_thread::get_id();
    // The pool's only thread is running this coroutine, so a call that blocked while waiting for a
    // second worker would never finish.
    const auto worker = co_await run_blocking(pool, [] { return std::this_thread::get_id(); });
    same_thread = worker == caller && std::this_thread::get_id() == caller;
  }, asio::detached);
  pool.join();
  EXPECT_TRUE(same_thread);
}

TEST(ManualClock, SettingTheWallClockMovesNoSleepAndNoSteadyTime) {
  asio::io_context io;
  ManualClock clock;
  bool woke = false;
  asio::co_spawn(io, [&]() -> asio::awaitable<void> {
    co_await clock.sleep(25s);
    woke = true;
  }, asio::detached);
  io.poll();
  const std::int64_t steady = clock.steady_ms();
  // One hour back, then two hours forward, leaves the wall clock an hour ahead of its start. That
  // is far more than the 25 s sleep, so a sleep measured by wall time would wake at the next poll.
  clock.set_wall(clock.now_ms() - 3'600'000);
  clock.set_wall(clock.now_ms() + 7'200'000);
  io.poll();
  EXPECT_FALSE(woke);
  EXPECT_EQ(clock.steady_ms(), steady);
  clock.advance(25s);
  io.poll();
  EXPECT_TRUE(woke);
  EXPECT_EQ(clock.steady_ms(), steady + 25'000);
}

TEST(AsyncMutex, HandsOverInArrivalOrder) {
  asio::io_context io;
  AsyncMutex m(LockName::unranked);
  ManualClock clock;
  std::vector<int> order;
  // Kept in a named variable because the coroutines reach their captures through the lambda
  // object, which has to outlive them.
  auto worker = [&](int id) -> asio::awaitable<void> {
    auto g = co_await m.lock();
    order.push_back(id);
    co_await clock.sleep(10ms);  // hold it across an await
  };
  for (int i = 0; i < 4; ++i) asio::co_spawn(io, worker(i), asio::detached);
  io.poll();
  EXPECT_EQ(order, (std::vector<int>{0}));
  // The first poll let worker 0 in and queued the others. Each step ends the holder's sleep, and
  // its guard passes the lock on as it goes: three steps admit 1, 2 and 3, and the fourth lets 3
  // finish, so the mutex ends unlocked.
  for (int step = 0; step < 4; ++step) {
    clock.advance(10ms);
    io.poll();
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_FALSE(m.locked());
}

TEST(AsyncMutex, CancelledWaiterLeavesTheLine) {
  asio::io_context io;
  AsyncMutex m(LockName::unranked);
  ManualClock clock;
  std::vector<std::string> log;
  // Taken before either coroutine starts, so both have to queue.
  auto holder = m.try_lock();
  ASSERT_TRUE(holder.owns());
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        // The side that finishes first cancels the other; index 0 is the lock and 1 the sleep.
        auto r = co_await (m.lock() || clock.sleep(5ms));
        log.push_back(r.index() == 0 ? "locked" : "timed out");
      },
      asio::detached);
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        auto g = co_await m.lock();
        log.push_back("second");
      },
      asio::detached);
  io.poll();
  clock.advance(5ms);
  io.poll();
  EXPECT_EQ(log, (std::vector<std::string>{"timed out"}));
  // The timed-out waiter stood first in line. Had its place remained, the lock would be handed to
  // it and "second" would never be logged.
  holder.release();
  io.poll();
  EXPECT_EQ(log, (std::vector<std::string>{"timed out", "second"}));
  EXPECT_FALSE(m.locked());
}

TEST(ManualClock, WakesSleepersInDeadlineOrderOnlyWhenDue) {
  asio::io_context io;
  ManualClock clock(1000);
  std::vector<int> woke;
  // Spawned out of deadline order, so waking in spawn order would fail the test.
  for (int ms : {30, 10, 20})
    asio::co_spawn(
        io,
        [&, ms]() -> asio::awaitable<void> {
          co_await clock.sleep(std::chrono::milliseconds(ms));
          woke.push_back(ms);
        },
        asio::detached);
  io.poll();
  EXPECT_EQ(clock.sleepers(), 3u);
  clock.advance(9ms);
  io.poll();
  EXPECT_TRUE(woke.empty());
  // 9 + 16 = 25 ms have passed: the sleeps of 10 and 20 fall due in one advance and the wall clock
  // reads 1000 + 25. The last 5 ms reach 30 exactly, which counts as due.
  clock.advance(16ms);
  io.poll();
  EXPECT_EQ(woke, (std::vector<int>{10, 20}));
  EXPECT_EQ(clock.now_ms(), 1025);
  clock.advance(5ms);
  io.poll();
  EXPECT_EQ(woke, (std::vector<int>{10, 20, 30}));
}

}  // namespace
}  // namespace lumbrio::net
