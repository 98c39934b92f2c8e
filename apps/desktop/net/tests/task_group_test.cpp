// A task group's stop ends the tasks waiting on its runtime, whichever strand
// each runs on, and starts nothing after.
#include "apps/desktop/net/task_group.h"

#include <boost/asio/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

namespace lumbrio::net {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Waits far longer than any test runs, telling `waiting` once it does.
asio::awaitable<void> wait_long(std::shared_ptr<std::promise<void>> waiting) {
  // The timer takes the executor its coroutine was spawned on, so the same helper waits on the
  // group's own executor or on a strand.
  asio::steady_timer timer(co_await asio::this_coro::executor, 24h);
  // A promise accepts one value and throws on a second, so each task is given its own.
  waiting->set_value();
  // With plain use_awaitable a cancelled wait throws out of the coroutine, which is how the error
  // reaches the completion handler as an exception_ptr.
  co_await timer.async_wait(asio::use_awaitable);
}

// A null pointer, meaning a task that returned normally, gives false, and so does a system_error
// with another code.
bool aborted(std::exception_ptr e) {
  try {
    if (e) std::rethrow_exception(e);
  } catch (const boost::system::system_error& error) {
    return error.code() == asio::error::operation_aborted;
  }
  return false;
}

TEST(TaskGroup, StopEndsTheWaitingTasksAndStartsNoneAfter) {
  asio::thread_pool runtime(2);
  TaskGroup group(runtime.get_executor());
  auto on_group = std::make_shared<std::promise<void>>();
  auto on_strand = std::make_shared<std::promise<void>>();
  auto ended = std::make_shared<std::promise<std::exception_ptr>>();
  group.spawn(wait_long(on_group));
  ASSERT_TRUE(group.spawn_on(asio::make_strand(runtime), wait_long(on_strand),
                             [ended](std::exception_ptr e) { ended->set_value(e); }));
  ASSERT_EQ(on_group->get_future().wait_for(20s), std::future_status::ready);
  ASSERT_EQ(on_strand->get_future().wait_for(20s), std::future_status::ready);
  // A deadline of now makes this a poll: both tasks have reported in and wait for 24 hours, so the
  // group cannot have ended.
  EXPECT_FALSE(group.wait_ended(std::chrono::steady_clock::now()));

  group.stop();
  EXPECT_TRUE(group.stopped());
  EXPECT_TRUE(group.wait_ended(std::chrono::steady_clock::now() + 20s));
  auto how = ended->get_future();
  ASSERT_EQ(how.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(aborted(how.get()));

  std::atomic<bool> ran{false};
  // The coroutine reaches `ran` through the lambda object, so both must outlive anything spawned
  // from it.
  auto late = [&]() -> asio::awaitable<void> {
    ran = true;
    co_return;
  };
  EXPECT_FALSE(group.spawn_on(asio::make_strand(runtime), late(), {}));
  group.spawn(late());
  // Joining first lets a task that was started after all finish, so the read of `ran` below cannot
  // come too early.
  runtime.join();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace lumbrio::net
