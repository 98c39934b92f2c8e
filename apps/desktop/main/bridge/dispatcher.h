// Takes every invoke of every page and answers it exactly once. At-once
// commands run one at a time in arrival order on one serial lane, a strand of
// the blocking pool; they are coroutines so they may await locks and blocking
// work (the window thread stays free), never the network. Task commands run
// side by side on the runtime. An account-bound command is bound to the
// account active when it arrives, not when it runs: a switch queued before
// it on the lane never carries it to the other account. Both kinds keep
// their account's client until they have answered.
#pragma once

#include "apps/desktop/main/bridge/account_state.h"
#include "apps/desktop/main/bridge/call.h"
#include "apps/desktop/main/bridge/command_table.h"
#include "apps/desktop/main/bridge/invoke.h"
#include "apps/desktop/main/bridge/lane_executor.h"
#include "apps/desktop/main/bridge/texts.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>

#include <array>
#include <cstdint>
#include <deque>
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

  boost::asio::awaitable<void> run(const Command& command, Invoke invoke, Binding binding);
  boost::asio::awaitable<Answer> answer_of(Call& call, Binding binding);
  std::shared_ptr<AccountState> accounts() const;
  std::shared_ptr<update::UpdateState> update() const;
  void enqueue(std::function<boost::asio::awaitable<void>()> job);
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
  std::deque<std::function<boost::asio::awaitable<void>()>> queue_;
  bool draining_ = false;
};

}  // namespace lumbrio::bridge
