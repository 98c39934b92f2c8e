// The road of one invoke: name, bound state, raw-payload check, arguments in
// declared order, body, answer, then whatever the body left to run after it.
#include "apps/desktop/main/bridge/dispatcher.h"

#include "apps/desktop/main/bridge/arguments.h"
#include "apps/desktop/main/bridge/page_rules.h"

#include <boost/asio/co_spawn.hpp>

#include <fmt/format.h>

#include <exception>
#include <stdexcept>
#include <utility>

namespace lumbrio::bridge {
namespace {

namespace asio = boost::asio;

Answer state_not_managed(std::string_view field, std::string_view command) {
  return Answer::error(fmt::format(fmt::runtime(STATE_NOT_MANAGED_TEXT), field, command));
}

// An exception escaping a command is a programming error: it ends the process.
void rethrow(std::exception_ptr e) {
  if (e) std::rethrow_exception(e);
}

}  // namespace

Dispatcher::Dispatcher(std::span<const Command> table, asio::any_io_executor runtime, asio::thread_pool& blocking,
                       Services services)
    : table_(table), runtime_(runtime), blocking_(blocking), lane_(LaneExecutor(blocking)), services_(std::move(services)) {
  for (std::size_t i = 0; i < table_.size(); ++i) {
    const std::string_view name = table_[i].name;
    if (name.size() < MIN_NAME || name.size() > MAX_NAME) throw std::logic_error("command name length");
    if (find(name)) throw std::logic_error(fmt::format("command {} listed twice", name));
    by_length_[name.size()].push_back(static_cast<std::uint16_t>(i));
  }
}

void Dispatcher::manage(std::shared_ptr<AccountState> accounts) {
  std::lock_guard lock(mutex_);
  accounts_ = std::move(accounts);
}

std::shared_ptr<AccountState> Dispatcher::accounts() const {
  std::lock_guard lock(mutex_);
  return accounts_;
}

void Dispatcher::manage(std::shared_ptr<update::UpdateState> update) {
  std::lock_guard lock(mutex_);
  update_ = std::move(update);
}

std::shared_ptr<update::UpdateState> Dispatcher::update() const {
  std::lock_guard lock(mutex_);
  return update_;
}

const Command* Dispatcher::find(std::string_view name) const noexcept {
  if (name.size() < MIN_NAME || name.size() > MAX_NAME) return nullptr;
  for (const std::uint16_t i : by_length_[name.size()])
    if (table_[i].name == name) return &table_[i];
  return nullptr;
}

void Dispatcher::dispatch(Invoke invoke) {
  const Command* command = find(invoke.name);
  if (!page_may_invoke(invoke.caller, command)) {
    invoke.resolver.answer(Answer::error(std::string(PAGE_REFUSED_TEXT)));
    return;
  }
  if (!command) {
    std::string text = fmt::format(fmt::runtime(NOT_FOUND_TEXT), invoke.name);
    invoke.resolver.answer(Answer::error(std::move(text)));
    return;
  }
  Binding binding = bind(*command);
  if (command->runs == Runs::task) {
    asio::co_spawn(runtime_, run(*command, std::move(invoke), std::move(binding)), rethrow);
    return;
  }
  auto shared = std::make_shared<std::pair<Invoke, Binding>>(std::move(invoke), std::move(binding));
  enqueue([this, command, shared]() { return run(*command, std::move(shared->first), std::move(shared->second)); });
}

Dispatcher::Binding Dispatcher::bind(const Command& command) const {
  if (command.bound != Bound::account && command.bound != Bound::account_update) return {};
  Binding binding{.state = accounts(), .account = std::nullopt};
  if (binding.state) binding.account = binding.state->active();
  return binding;
}

void Dispatcher::enqueue(std::function<asio::awaitable<void>()> job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
    if (draining_) return;
    draining_ = true;
  }
  asio::co_spawn(lane_, drain(), rethrow);
}

asio::awaitable<void> Dispatcher::drain() {
  for (;;) {
    std::function<asio::awaitable<void>()> job;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) {
        draining_ = false;
        co_return;
      }
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    co_await job();
  }
}

asio::awaitable<void> Dispatcher::run(const Command& command, Invoke invoke, Binding binding) {
  Call call{.command = command,
            .invoke = invoke,
            .services = services_,
            .args = {},
            .account = {},
            .client = {},
            .state = {},
            .accounts = nullptr,
            .update = {},
            .after_answer = {},
            .blocking = &blocking_};
  Answer answer = co_await answer_of(call, std::move(binding));
  invoke.resolver.answer(std::move(answer));
  if (call.after_answer) call.after_answer();
}

asio::awaitable<Answer> Dispatcher::answer_of(Call& call, Binding binding) {
  const Command& command = call.command;
  if (command.bound == Bound::account || command.bound == Bound::account_update) {
    auto state = std::move(binding.state);
    if (!state || !binding.account) co_return Answer::error(std::string(ACCOUNTS_NOT_READY_TEXT));
    auto account = std::move(*binding.account);
    if (!account) co_return Answer::error(account.error().text());
    call.account = std::move(*account);
    if (call.account) call.client = call.account->client;
    call.accounts = state->list();
    call.state = std::move(state);
  }
  if (command.bound == Bound::accounts) {
    call.state = accounts();
    call.accounts = call.state ? call.state->list() : nullptr;
    if (!call.accounts) co_return state_not_managed("a", command.name);
  }
  if (command.bound == Bound::update || command.bound == Bound::account_update) {
    call.update = update();
    if (!call.update) co_return state_not_managed("u", command.name);
  }

  if (command.raw && !call.invoke.raw()) co_return Answer::error(std::string(RAW_EXPECTED_TEXT));
  auto args = decode_arguments(command, call.invoke.payload);
  if (!args) co_return Answer::error(args.error().text());
  call.args = std::move(*args);

  if (!command.body) co_return Answer::error(std::string(NOT_SUPPORTED_TEXT));
  co_return co_await command.body(call);
}

}  // namespace lumbrio::bridge
