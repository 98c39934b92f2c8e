// Takes every invoke of every page and answers it exactly once. At-once
// commands run one at a time in arrival order on one serial lane, a strand of
// the blocking pool; they are coroutines so they may await locks and blocking
// work (the window thread stays free), never the network. Task commands run
// side by side on the runtime. An account-bound command is bound to the
// account active when it arrives, not when it runs: a switch queued before
// it on the lane never carries it to the other account. Both kinds keep
// their account's client until they have answered. Every command runs in one
// task group: stop() ends those under way at their next wait and answers
// them, and whatever comes after, with "uygulama kapanıyor".
#pragma once

#include "apps/desktop/main/bridge/account_state.h"
#include "apps/desktop/main/bridge/call.h"
#include "apps/desktop/main/bridge/command_table.h"
#include "apps/desktop/main/bridge/invoke.h"
#include "apps/desktop/main/bridge/lane_executor.h"
#include "apps/desktop/main/bridge/texts.h"
#include "apps/desktop/net/task_group.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace lumbrio::bridge {

class Dispatcher {
 public:
  // `blocking`: the pool the accounts' blocking work runs on; the lane lives there.
  Dispatcher(std::span<const Command> table, boost::asio::any_io_executor runtime, boost::asio::thread_pool& blocking,
             Services services = {});
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // The accounts state, once start-up has made it; until then account-bound
  // commands answer "hesaplar hazır değil".
  void manage(std::shared_ptr<AccountState> accounts);
  // The update state; until then the commands bound to it find it not managed.
  void manage(std::shared_ptr<update::UpdateState> update);

  // Answers the invoke: at once for an unknown name, else from the lane or a task.
  void dispatch(Invoke invoke);

  // From any thread (never a command's own): ends the commands under way at
  // their next wait; each, and every later one, answers "uygulama kapanıyor".
  void stop();
  // Blocks until every command has answered and ended, or `deadline`; true when they all did.
  bool wait_ended(std::chrono::steady_clock::time_point deadline) const;

  // Exact, case-sensitive, allocation-free: a branch on the length, then the
  // few names of that length.
  const Command* find(std::string_view name) const noexcept;

 private:
  // The accounts state and the active account as an invoke found them.
  struct Binding {
    std::shared_ptr<AccountState> state;
    std::optional<Result<accounts::AccountPtr>> account;  // none: no state, or not account-bound
  };
  Binding bind(const Command& command) const;

  // An invoke on its way to its command; answered from here only when its
  // command never got to run.
  struct Job {
    const Command* command;
    Invoke invoke;
    Binding binding;
  };
  static void answer_closing(Job& job);
  // How a task of the group ended: a cancellation while stopping is the
  // stop's; any other exception is a programming error.
  void ended(Job* job, std::exception_ptr error);

  boost::asio::awaitable<void> run(std::shared_ptr<Job> job);
  boost::asio::awaitable<Answer> answer_of(Call& call, Binding binding);
  std::shared_ptr<AccountState> accounts() const;
  std::shared_ptr<update::UpdateState> update() const;
  void enqueue(std::shared_ptr<Job> job);
  // Answers every queued job "uygulama kapanıyor": no drain will take them.
  void close_queue();
  boost::asio::awaitable<void> drain();

  std::span<const Command> table_;
  std::array<std::vector<std::uint16_t>, MAX_NAME + 1> by_length_;
  boost::asio::any_io_executor runtime_;
  boost::asio::thread_pool& blocking_;
  boost::asio::strand<LaneExecutor> lane_;
  const Services services_;

  mutable std::mutex mutex_;
  std::shared_ptr<AccountState> accounts_;
  std::shared_ptr<update::UpdateState> update_;
  std::deque<std::shared_ptr<Job>> queue_;
  bool draining_ = false;
  net::TaskGroup tasks_;  // the lane's drain and every task command
};

}  // namespace lumbrio::bridge
