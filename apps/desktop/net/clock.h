// Time as the account's tasks see it: wall-clock milliseconds for times that
// are stored or sent, monotonic milliseconds for time limits, and cancellable
// sleeps. Tests use ManualClock and move time forward themselves.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace lumbrio::net {

class Clock {
 public:
  virtual ~Clock() = default;
  // Unix milliseconds.
  virtual std::int64_t now_ms() = 0;
  // Milliseconds since an arbitrary start, never set back or forward: what
  // every time limit measures, so that setting the system clock moves none.
  virtual std::int64_t steady_ms() = 0;
  // Resumes after `d` of steady time; throws operation_aborted when the wait is cancelled.
  virtual boost::asio::awaitable<void> sleep(std::chrono::milliseconds d) = 0;
};

class SystemClock final : public Clock {
 public:
  std::int64_t now_ms() override;
  std::int64_t steady_ms() override;
  boost::asio::awaitable<void> sleep(std::chrono::milliseconds d) override;
};

// Shared by every process-wide caller that wants real time.
std::shared_ptr<Clock> system_clock();

// Time stands still until the test calls advance(); sleeps whose deadline has
// come then resume, earliest first. set_wall() moves the wall clock alone, as
// a person setting the system clock does.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t start_ms = 1'700'000'000'000) : now_(start_ms) {}

  std::int64_t now_ms() override;
  std::int64_t steady_ms() override;
  boost::asio::awaitable<void> sleep(std::chrono::milliseconds d) override;

  // Moves both clocks.
  void advance(std::chrono::milliseconds d);
  void set_wall(std::int64_t now_ms);
  // Sleeps currently waiting (for tests that wait until a task is parked);
  // with `d`, only those that asked for exactly that long.
  std::size_t sleepers() const;
  std::size_t sleepers(std::chrono::milliseconds d) const;

 private:
  struct Sleeper;
  mutable std::mutex m_;
  std::int64_t now_;
  std::int64_t steady_ = 0;
  // Owned by the sleeping coroutines: a timer must go with its executor's
  // context, never outlive it in a clock that lives longer.
  std::vector<std::weak_ptr<Sleeper>> sleepers_;
};

}  // namespace lumbrio::net
