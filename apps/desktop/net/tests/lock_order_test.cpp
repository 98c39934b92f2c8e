// The rank table held by tasks: out of order aborts with both names, in order
// and across tasks goes on.
#include "apps/desktop/net/async_mutex.h"
#include "apps/desktop/net/clock.h"
#include "apps/desktop/net/lock_order.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <list>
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
  };
  for (const auto& c : cases) {
    EXPECT_DEATH(take_two(c.first, c.second), c.message) << c.what;
  }
}

TEST(LockOrder, InRankOrderOrInOtherTasksGoesOn) {
  Tasks tasks;
  ManualClock clock;
  AsyncMutex leave(LockName::leave), send(LockName::send), group(LockName::group), contact(LockName::contact),
      olm(LockName::olm_state);
  int done = 0;
  // The whole order in one task.
  std::vector<AsyncMutex*> whole_order{&leave, &send, &group, &contact, &olm};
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

}  // namespace
}  // namespace lumbrio::net::lock_order_test
