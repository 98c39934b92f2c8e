// Real and manual clocks. The manual clock parks each sleeper on a steady_timer,
// so Asio's own per-operation cancellation still works; advance() marks the
// sleepers whose deadline has come due and cancels their timers.
#include "apps/desktop/net/clock.h"

#include <boost/asio/error.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>

namespace lumbrio::net {

namespace asio = boost::asio;

// Provides real time, or time that moves only when a test says so. ManualClock keeps both times
// and a weak list of sleepers under m_. sleep() records a steady deadline and waits on a timer;
// advance() moves the time, marks the sleepers that are due and cancels their timers. The due
// flag, not the timer's error code, tells a finished sleep from a cancelled one. This interval is
// real time and bounds how long a missed wake can go unnoticed.
constexpr std::chrono::milliseconds LOST_WAKE_POLL{50};

std::int64_t SystemClock::now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t SystemClock::steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

asio::awaitable<void> SystemClock::sleep(std::chrono::milliseconds d) {
  asio::steady_timer timer(co_await asio::this_coro::executor, d);
  co_await timer.async_wait(asio::use_awaitable);
}

std::shared_ptr<Clock> system_clock() {
  // Created once on the first call; C++ makes this initialisation safe across threads.
  static const auto clock = std::make_shared<SystemClock>();
  return clock;
}

struct ManualClock::Sleeper {
  Sleeper(const asio::any_io_executor& ex, std::int64_t at, std::int64_t asked)
      : timer(ex), deadline(at), duration(asked) {}
  asio::steady_timer timer;
  std::int64_t deadline;
  // The length asked for, kept so that sleepers(d) still matches after part of the time has
  // passed.
  std::int64_t duration;
  bool due = false;
};

std::int64_t ManualClock::now_ms() {
  std::lock_guard g(m_);
  return now_;
}

std::int64_t ManualClock::steady_ms() {
  std::lock_guard g(m_);
  return steady_;
}

void ManualClock::set_wall(std::int64_t now_ms) {
  std::lock_guard g(m_);
  // Deadlines are counted in steady_, so this wakes no sleeper.
  now_ = now_ms;
}

asio::awaitable<void> ManualClock::sleep(std::chrono::milliseconds d) {
  auto ex = co_await asio::this_coro::executor;
  std::shared_ptr<Sleeper> s;
  {
    std::lock_guard g(m_);
    // A zero or negative sleep returns at once and is never listed.
    if (d.count() <= 0) co_return;
    s = std::make_shared<Sleeper>(ex, steady_ + d.count(), d.count());
    // Drops entries whose coroutine was destroyed before it could remove itself.
    std::erase_if(sleepers_, [](const auto& w) { return w.expired(); });
    sleepers_.push_back(s);
  }
  // On a pool without a strand, the wake advance() posts can run before this
  // wait has begun and cancel nothing; the timer's short expiry looks again.
  bool due = false;
  for (;;) {
    s->timer.expires_after(LOST_WAKE_POLL);
    boost::system::error_code ec;
    co_await s->timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    std::lock_guard g(m_);
    due = s->due;
    // No error and not due means the short expiry ran out, so wait again. An error without due is
    // a cancellation from elsewhere; when both are set, due wins and the sleep ends normally.
    if (due || ec) break;
  }
  {
    std::lock_guard g(m_);
    std::erase_if(sleepers_, [&](const auto& w) {
      auto p = w.lock();
      return !p || p == s;
    });
  }
  if (!due) throw boost::system::system_error(asio::error::operation_aborted);
}

void ManualClock::advance(std::chrono::milliseconds d) {
  std::vector<std::shared_ptr<Sleeper>> fire;
  {
    std::lock_guard g(m_);
    now_ += d.count();
    steady_ += d.count();
    // With steady_ at 0 and sleeps of 100 and 250 ms, advance(200) makes the first due and leaves
    // the second waiting for 250.
    for (auto& w : sleepers_)
      if (auto s = w.lock(); s && !s->due && s->deadline <= steady_) fire.push_back(std::move(s));
    // A stable sort keeps sleepers with equal deadlines in the order they were listed.
    std::stable_sort(fire.begin(), fire.end(), [](auto& a, auto& b) { return a->deadline < b->deadline; });
    for (auto& s : fire) s->due = true;
  }
  // A timer must not be used from two threads at once, so the cancel runs on the sleeper's own
  // executor. The captured pointer keeps the timer alive until then.
  for (auto& s : fire) asio::post(s->timer.get_executor(), [s] { s->timer.cancel(); });
}

std::size_t ManualClock::sleepers() const {
  std::lock_guard g(m_);
  return static_cast<std::size_t>(std::count_if(sleepers_.begin(), sleepers_.end(), [](const auto& w) {
    auto s = w.lock();
    // A due sleeper stops counting as soon as advance() marks it, even if its coroutine has not
    // resumed yet.
    return s && !s->due;
  }));
}

std::size_t ManualClock::sleepers(std::chrono::milliseconds d) const {
  std::lock_guard g(m_);
  return static_cast<std::size_t>(std::count_if(sleepers_.begin(), sleepers_.end(), [&](const auto& w) {
    auto s = w.lock();
    return s && !s->due && s->duration == d.count();
  }));
}

}  // namespace lumbrio::net
