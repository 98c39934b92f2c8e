// Long-lived tasks of the process (not of one account) tied to one
// cancellation, as client::spawn ties an account's: each task has a signal
// of its own, and stop() emits them all, each on the serial executor its
// task runs on (Asio's signals are not safe to touch from two threads), so a
// task ends at its next wait and nothing new starts.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace lumbrio::net {

class TaskGroup {
 public:
  // How a task ended: empty, or the exception that ended it.
  using Ended = std::function<void(std::exception_ptr)>;

  explicit TaskGroup(boost::asio::any_io_executor runtime);

  // Starts `task` on the group's strand, unless the group has stopped; an
  // exception that ends it is dropped.
  void spawn(boost::asio::awaitable<void> task);
  // Starts `task` on `where`, a strand, unless the group has stopped (then
  // false, and nothing runs). `ended` is told on `where` how it ended.
  template <class Strand>
  bool spawn_on(const Strand& where, boost::asio::awaitable<void> task, Ended ended);

  // From any thread; the tasks end once their executors run the cancellation.
  void stop();
  bool stopped() const;
  // Blocks the calling thread (never one of the runtime's) until every task
  // has ended or `deadline` has passed; true when none runs any more.
  bool wait_ended(std::chrono::steady_clock::time_point deadline) const;

 private:
  struct Shared;
  // One running task: its signal is made, emitted and read on its executor alone.
  struct Entry {
    std::function<void(std::function<void()>)> on_executor;
    boost::asio::cancellation_signal signal;
    std::weak_ptr<Shared> group;
    bool listed = false;
  };
  // The entry of a task about to start, or none once stopped.
  std::shared_ptr<Entry> enter(std::function<void(std::function<void()>)> on_executor);
  static void leave(const std::shared_ptr<Entry>& entry);
  // Whether the entry's group stopped (or went).
  static bool group_stopped(const Entry& entry);

  std::shared_ptr<Shared> shared_;
  boost::asio::strand<boost::asio::any_io_executor> strand_;
};

template <class Strand>
bool TaskGroup::spawn_on(const Strand& where, boost::asio::awaitable<void> task, Ended ended) {
  namespace asio = boost::asio;
  auto entry = enter([where](std::function<void()> f) { asio::dispatch(where, std::move(f)); });
  if (!entry) return false;
  // Started on `where` itself, so a stop that came meanwhile is seen there,
  // after the task's slot is in place, and emitted at once.
  asio::dispatch(where, [where, entry, task = std::move(task), ended = std::move(ended)]() mutable {
    auto done = [where, entry, ended = std::move(ended)](std::exception_ptr error) {
      leave(entry);
      // The task's cancellation state lives in its signal's slot: the entry
      // goes only once the task has unwound, after this handler.
      asio::post(where, [entry] {});
      if (ended) ended(error);
    };
    asio::co_spawn(where, std::move(task), asio::bind_cancellation_slot(entry->signal.slot(), std::move(done)));
    if (group_stopped(*entry)) entry->signal.emit(asio::cancellation_type::terminal);
  });
  return true;
}

}  // namespace lumbrio::net
