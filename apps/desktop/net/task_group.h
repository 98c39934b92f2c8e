// Long-lived tasks of the process (not of one account) tied to one
// cancellation, as client::spawn ties an account's: each runs on the group's
// strand with a signal of its own, and stop() emits them all there, so a
// task ends at its next wait and nothing new starts.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <memory>

namespace lumbrio::net {

class TaskGroup {
 public:
  explicit TaskGroup(boost::asio::any_io_executor runtime);

  // Starts `task`, unless the group has stopped; an exception that ends it is dropped.
  void spawn(boost::asio::awaitable<void> task);
  // From any thread; the tasks end once the runtime runs their cancellation.
  void stop();
  bool stopped() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace lumbrio::net
