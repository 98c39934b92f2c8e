// Counting what an account does while a benchmark waits for it: a count that
// wakes its waiter only once it reaches the awaited number, so that waiting
// costs no CPU of the run, and an event sink counting "message" events.
#pragma once

#include "apps/desktop/client/session/event_sink.h"
#include "apps/desktop/client/session/events.h"

#include <atomic>
#include <climits>
#include <optional>
#include <string_view>

namespace lumbrio::client::bench {

class Count {
 public:
  void add() {
    if (++value_ == target_.load()) value_.notify_all();
  }
  // Returns once the count is at least `n`.
  void wait_for(int n) {
    target_.store(n);
    for (int seen = value_.load(); seen < n; seen = value_.load()) value_.wait(seen);
  }
  int value() const { return value_.load(); }

 private:
  std::atomic<int> value_{0};
  std::atomic<int> target_{INT_MAX};
};

// Counts the "message" events of the accounts it serves.
class CountingEvents final : public EventSink {
 public:
  void emit(std::string_view event, std::optional<std::string_view>) override {
    if (event == events::MESSAGE) messages.add();
  }
  Count messages;
};

}  // namespace lumbrio::client::bench
