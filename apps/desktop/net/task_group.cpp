// The group keeps its running tasks' entries under one mutex; a task's signal
// is only ever touched on the task's own executor.
#include "apps/desktop/net/task_group.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <vector>

namespace lumbrio::net {

namespace asio = boost::asio;

// The group owns this through a shared_ptr and each entry through a weak_ptr, so a completion
// handler that runs after the group is destroyed finds nothing to lock instead of a dead mutex.
struct TaskGroup::Shared {
  mutable std::mutex mutex;
  mutable std::condition_variable all_ended;
  std::list<std::shared_ptr<Entry>> running;
  bool stopped = false;
};

TaskGroup::TaskGroup(asio::any_io_executor runtime)
    : shared_(std::make_shared<Shared>()), strand_(asio::make_strand(std::move(runtime))) {}

void TaskGroup::spawn(asio::awaitable<void> task) { spawn_on(strand_, std::move(task), {}); }

std::shared_ptr<TaskGroup::Entry> TaskGroup::enter(std::function<void(std::function<void()>)> on_executor) {
  auto entry = std::make_shared<Entry>();
  entry->on_executor = std::move(on_executor);
  entry->group = shared_;
  // The check and the insertion share one lock with stop(): a new entry is either refused here or
  // already in the list that stop() copies.
  std::lock_guard lock(shared_->mutex);
  if (shared_->stopped) return nullptr;
  shared_->running.push_back(entry);
  entry->listed = true;
  return entry;
}

void TaskGroup::leave(const std::shared_ptr<Entry>& entry) {
  auto group = entry->group.lock();
  if (!group) return;
  std::lock_guard lock(group->mutex);
  if (!entry->listed) return;
  entry->listed = false;
  group->running.remove(entry);
  if (group->running.empty()) group->all_ended.notify_all();
}

// A destroyed group counts as stopped, so a task that starts late is cancelled at once.
bool TaskGroup::group_stopped(const Entry& entry) {
  auto group = entry.group.lock();
  if (!group) return true;
  std::lock_guard lock(group->mutex);
  return group->stopped;
}

void TaskGroup::stop() {
  std::vector<std::shared_ptr<Entry>> running;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopped = true;
    // Copied so the signals go out with the mutex released: on_executor may run its function
    // inline, and a leave() reached from there would lock this non-recursive mutex again.
    running.assign(shared_->running.begin(), shared_->running.end());
  }
  for (const auto& entry : running)
    entry->on_executor([entry] { entry->signal.emit(asio::cancellation_type::terminal); });
}

bool TaskGroup::stopped() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->stopped;
}

bool TaskGroup::wait_ended(std::chrono::steady_clock::time_point deadline) const {
  std::unique_lock lock(shared_->mutex);
  // The predicate is tested before waiting, so an empty group returns true even with a past
  // deadline.
  return shared_->all_ended.wait_until(lock, deadline, [&] { return shared_->running.empty(); });
}

}  // namespace lumbrio::net
