// The queue between coroutines and the duplicate filter.
#include "apps/desktop/client/session/async_queue.h"
#include "apps/desktop/client/session/recent_ids.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumbrio::client {
namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

// Runs what is ready; an io_context that ran out of work needs a restart first.
void poll(asio::io_context& io) {
  io.restart();
  // Returns as soon as nothing is ready, so coroutines suspended on a queue stay suspended and the
  // test can look at the state in between.
  io.poll();
}

TEST(AsyncQueue, FullQueueMakesProducersWaitInTurnAndCloseWakesThem) {
  asio::io_context io;
  AsyncQueue<int> q(2);
  ASSERT_TRUE(q.try_push(1));
  ASSERT_TRUE(q.try_push(2));
  EXPECT_FALSE(q.try_push(99));  // full: refused at once

  std::vector<std::string> log;
  // The queue already holds its two items, so each of these producers suspends inside push and
  // logs nothing until a pop makes room.
  for (int i : {3, 4, 5})
    asio::co_spawn(io, [&, i]() -> asio::awaitable<void> {
      const bool in = co_await q.push(i);
      log.push_back(std::to_string(i) + (in ? " in" : " refused"));
    }, asio::detached);
  poll(io);
  EXPECT_TRUE(log.empty());

  std::vector<int> got;
  asio::co_spawn(io, [&]() -> asio::awaitable<void> {
    // Each pop frees one place for the longest waiting producer: 1, 2 and 3 come out while 3, 4
    // and 5 go in. That leaves 4 and 5, so the queue is full again for the next part.
    for (int k = 0; k < 3; ++k) got.push_back(*co_await q.pop());
  }, asio::detached);
  poll(io);
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(log, (std::vector<std::string>{"3 in", "4 in", "5 in"}));

  // A producer still waiting for room is refused when the queue closes.
  ASSERT_TRUE(q.size() == 2);
  asio::co_spawn(io, [&]() -> asio::awaitable<void> {
    log.push_back(co_await q.push(6) ? "6 in" : "6 refused");
  }, asio::detached);
  // Lets the producer of 6 suspend in push first; otherwise close would come before the push and
  // no waiting producer would be tested.
  poll(io);
  q.close();
  poll(io);
  EXPECT_EQ(log.back(), "6 refused");
  EXPECT_FALSE(q.try_push(7));
}

TEST(AsyncQueue, CancelledConsumerLeavesTheItemForTheNext) {
  asio::io_context io;
  AsyncQueue<std::string> q;
  asio::steady_timer soon(io, std::chrono::milliseconds(0));
  // Starts with a value, so that nullopt afterwards can only come from the branch where the timer
  // finished first.
  std::optional<std::string> first = "unset";
  asio::co_spawn(io, [&]() -> asio::awaitable<void> {
    // The operator cancels whichever side loses; index 0 is the pop. The queue is empty, so the
    // timer completes and the pop is cancelled while waiting.
    auto r = co_await (q.pop() || soon.async_wait(asio::use_awaitable));
    if (r.index() == 0) first = std::get<0>(r);
    else first.reset();
  }, asio::detached);
  io.run();
  EXPECT_EQ(first, std::nullopt);  // the timer won

  // Pushed after the cancelled pop: a waiter left registered by it could swallow the item, and the
  // second pop would not get it.
  ASSERT_TRUE(q.try_push("kalan"));
  std::optional<std::string> second;
  asio::co_spawn(io, [&]() -> asio::awaitable<void> { second = co_await q.pop(); }, asio::detached);
  io.restart();
  io.run();
  EXPECT_EQ(second, "kalan");
}

TEST(RecentIds, KeepsTheNewestAndLetsAForgottenIdBackIn) {
  constexpr std::size_t bound = 64;
  RecentIds seen(bound);
  // The loop includes the bound itself: e0 to e64 are 65 ids, one more than fits, so exactly one
  // eviction happens.
  for (int i = 0; i <= static_cast<int>(bound); ++i) ASSERT_TRUE(seen.insert("e" + std::to_string(i)));
  EXPECT_EQ(seen.size(), bound);
  EXPECT_FALSE(seen.contains("e0"));  // one more pushed the first out
  EXPECT_TRUE(seen.contains("e1"));
  EXPECT_FALSE(seen.insert("e1"));
  seen.forget("e64");
  EXPECT_FALSE(seen.contains("e64"));
  // Forgetting left 63 ids, so this insert returns to 64 without evicting e1.
  EXPECT_TRUE(seen.insert("e64"));
  EXPECT_EQ(seen.size(), bound);
  for (int i = 100; i < 200; ++i) ASSERT_TRUE(seen.insert("e" + std::to_string(i)));
  EXPECT_EQ(seen.size(), bound) << "eviction after many rehashes";
  EXPECT_TRUE(seen.contains("e199"));
  // Of the hundred ids e100 to e199 the last 64 remain, e136 to e199, which makes e135 the newest
  // one evicted.
  EXPECT_FALSE(seen.contains("e135"));
}

}  // namespace
}  // namespace lumbrio::client
