// The signals are made, emitted and read on the strand alone: Asio's
// cancellation signals are not safe to touch from two threads.
#include "apps/desktop/net/task_group.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/strand.hpp>

#include <atomic>
#include <list>

namespace lumbrio::net {

namespace asio = boost::asio;

struct TaskGroup::Shared {
  explicit Shared(asio::any_io_executor runtime) : strand(asio::make_strand(std::move(runtime))) {}
  asio::strand<asio::any_io_executor> strand;
  std::list<asio::cancellation_signal> signals;  // on the strand
  std::atomic<bool> stopped{false};
};

TaskGroup::TaskGroup(asio::any_io_executor runtime) : shared_(std::make_shared<Shared>(std::move(runtime))) {}

void TaskGroup::spawn(asio::awaitable<void> task) {
  asio::dispatch(shared_->strand, [shared = shared_, task = std::move(task)]() mutable {
    if (shared->stopped) return;
    asio::cancellation_signal& signal = shared->signals.emplace_back();
    asio::co_spawn(shared->strand, std::move(task), asio::bind_cancellation_slot(signal.slot(), asio::detached));
  });
}

void TaskGroup::stop() {
  shared_->stopped = true;
  asio::dispatch(shared_->strand, [shared = shared_] {
    for (auto& signal : shared->signals) signal.emit(asio::cancellation_type::terminal);
  });
}

bool TaskGroup::stopped() const { return shared_->stopped; }

}  // namespace lumbrio::net
