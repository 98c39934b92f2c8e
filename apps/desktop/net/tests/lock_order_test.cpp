// The rank table held by tasks and by threads: out of order aborts with both
// names, in order and across tasks goes on; a task's lock and its thread's
// plain locks are held to the one table.
#include "apps/desktop/net/async_mutex.h"
#include "apps/desktop/net/clock.h"
#include "apps/desktop/net/lock_order.h"
#include "base/ranked_mutex.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <list>
#include <mutex>
#include <vector>

namespace lumbrio::net::lock_order_test {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Tasks spawned as the clients' are: each with a cancellation slot of its own.
class Tasks {
 public:
  void spawn(asio::awaitable<void> task) {
    asio::co_spawn(io, std::move(task), asio::bind_cancellation_slot(signals_.emplace_back().slot(), asio::detached));
  }
  asio::io_context io;

 private:
  std::list<asio::cancellation_signal> signals_;
};

// Takes the locks in turn within one task, holding each to its end.
asio::awaitable<void> take_in_turn(std::vector<AsyncMutex*> locks) {
  std::vector<AsyncMutex::Guard> held;
  for (AsyncMutex* m : locks) held.push_back(co_await m->lock());
}

// One task that takes `first`, then `second`.
void take_two(LockName first, LockName second) {
  Tasks tasks;
  AsyncMutex a(first);
  AsyncMutex b(second);
  std::vector<AsyncMutex*> locks{&a, &b};
  tasks.spawn(take_in_turn(std::move(locks)));
  tasks.io.run();
}

TEST(LockOrder, TakingOutOfRankAbortsWithBothNames) {
  ASSERT_TRUE(lock_order::enabled()) << "the tests' build checks the order";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* what;
    LockName first, second;
    const char* message;
  } cases[] = {
      {"an outer lock under an inner one", LockName::contact, LockName::group,
       "taking Groups::group_lock while holding Client::contact_lock"},
      {"the Olm state before the send lock", LockName::olm_state, LockName::send,
       "taking Devices::send_lock while holding Client::e2ee"},
      {"two locks of one rank", LockName::message, LockName::message,
       "taking the message lock .* while holding the message lock"},
      {"the outbox pass under the send lock", LockName::send, LockName::outbox,
       "taking Messaging::outbox_lock while holding Devices::send_lock"},
      {"a feature's lock under the Olm state", LockName::olm_state, LockName::stories,
       "taking Stories::list_lock while holding Client::e2ee"},
      {"a registration under a logout", LockName::registration, LockName::leave,
       "taking Client::leave_lock while holding Client::register_lock"},
  };
  for (const auto& c : cases) {
    EXPECT_DEATH(take_two(c.first, c.second), c.message) << c.what;
  }
}

TEST(LockOrder, InRankOrderOrInOtherTasksGoesOn) {
  Tasks tasks;
  ManualClock clock;
  AsyncMutex leave(LockName::leave), outbox(LockName::outbox), send(LockName::send), group(LockName::group),
      contact(LockName::contact), stories(LockName::stories), olm(LockName::olm_state);
  int done = 0;
  // The whole order in one task: an outbox pass encrypts, an incoming batch
  // stores a story.
  std::vector<AsyncMutex*> whole_order{&leave, &outbox, &send, &group, &contact, &stories, &olm};
  tasks.spawn([&]() -> asio::awaitable<void> {
    co_await take_in_turn(whole_order);
    ++done;
  }());
  tasks.io.run();
  tasks.io.restart();
  // One task holds the contact lock and waits; another takes the group lock
  // and then waits for the contact lock: that order is its own.
  tasks.spawn([&]() -> asio::awaitable<void> {
    auto held = co_await contact.lock();
    co_await clock.sleep(1s);
    ++done;
  }());
  tasks.spawn([&]() -> asio::awaitable<void> {
    auto outer = co_await group.lock();
    auto inner = co_await contact.lock();
    ++done;
  }());
  tasks.io.poll();
  clock.advance(1s);
  tasks.io.run();
  tasks.io.restart();
  // A lock let go no longer counts.
  tasks.spawn([&]() -> asio::awaitable<void> {
    { auto inner = co_await olm.lock(); }
    auto outer = co_await send.lock();
    ++done;
  }());
  tasks.io.run();
  EXPECT_EQ(done, 4);
}

// Who takes a lock of a row: the task (an AsyncMutex), its thread (a plain
// RankedMutex, as the store's connection lock is), or its thread once more the
// plain lock it took last (a recursive mutex).
enum class By { task, thread, thread_again };
struct Take {
  By by;
  LockName name;
};

// One task that takes the locks in turn, holding each to its end, as a task
// that took a plain lock and held it into an await would.
asio::awaitable<void> take_mixed(std::vector<Take> takes) {
  std::list<AsyncMutex> async;
  std::list<RankedMutex<std::recursive_mutex>> plain;
  std::vector<AsyncMutex::Guard> guards;
  std::vector<std::unique_lock<RankedMutex<std::recursive_mutex>>> plain_held;
  for (const Take& t : takes) {
    if (t.by == By::task) {
      guards.push_back(co_await async.emplace_back(t.name).lock());
    } else {
      if (t.by == By::thread) plain.emplace_back(t.name);
      plain_held.emplace_back(plain.back());
    }
  }
}

TEST(LockOrder, TaskAndThreadLocksKeepOneOrder) {
  ASSERT_TRUE(lock_order::enabled()) << "the tests' build checks the order";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const LockName conn = LockName::store_connection;
  const struct {
    const char* what;
    std::vector<Take> takes;
    const char* message;  // null: goes on
  } cases[] = {
      {"every task lock, then the connection", {{By::task, LockName::send}, {By::task, LockName::olm_state},
                                                {By::thread, conn}}, nullptr},
      {"a transaction's own calls take the connection again", {{By::thread, conn}, {By::thread_again, conn}},
       nullptr},
      {"a plain lock ranked before the connection", {{By::thread, LockName::contact}, {By::thread, conn}}, nullptr},
      {"the Olm state under the connection", {{By::thread, conn}, {By::task, LockName::olm_state}},
       "taking Client::e2ee \\(the Olm state\\) while holding the store's connection lock"},
      {"a plain lock ranked before the connection, under it", {{By::thread, conn}, {By::thread, LockName::contact}},
       "taking Client::contact_lock while holding the store's connection lock"},
      {"two stores' connections on one thread", {{By::thread, conn}, {By::thread, conn}},
       "taking the store's connection lock .* while holding the store's connection lock"},
      {"a guarded value read inside a transaction", {{By::thread, conn}, {By::thread, LockName::guarded_value}},
       nullptr},
      {"SQL inside a guarded value's function", {{By::thread, LockName::guarded_value}, {By::thread, conn}},
       "taking the store's connection lock .* while holding a guarded value's lock"},
      {"one guarded value's function reading another", {{By::thread, LockName::guarded_value},
                                                         {By::thread, LockName::guarded_value}},
       "taking a guarded value's lock .* while holding a guarded value's lock"},
  };
  for (const auto& c : cases) {
    auto run = [&] {
      Tasks tasks;
      tasks.spawn(take_mixed(c.takes));
      tasks.io.run();
    };
    if (c.message) {
      EXPECT_DEATH(run(), c.message) << c.what;
    } else {
      EXPECT_EXIT((run(), std::exit(0)), ::testing::ExitedWithCode(0), "") << c.what;
    }
  }
}

TEST(LockOrder, ThreadThatLetGoOfTheConnectionTakesAnyLock) {
  RankedMutex<std::recursive_mutex> conn(LockName::store_connection);
  { std::lock_guard outer(conn), inner(conn); }  // both holds of the recursive lock let go
  RankedMutex<std::mutex> contact(LockName::contact);
  { std::lock_guard plain(contact); }
  Tasks tasks;
  bool done = false;
  tasks.spawn([&]() -> asio::awaitable<void> {
    AsyncMutex send(LockName::send);
    auto held = co_await send.lock();
    done = true;
  }());
  tasks.io.run();
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace lumbrio::net::lock_order_test
