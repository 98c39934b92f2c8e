// The road of one invoke: name, bound state, raw-payload check, arguments in
// declared order, body, answer, then whatever the body left to run after it.
#include "apps/desktop/main/bridge/dispatcher.h"

#include "apps/desktop/main/bridge/arguments.h"
#include "apps/desktop/main/bridge/page_rules.h"

#include <boost/asio/error.hpp>
#include <boost/asio/strand.hpp>
#include <boost/system/system_error.hpp>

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

// The exception a cancelled wait throws into its coroutine.
bool is_cancellation(std::exception_ptr e) {
  // An exception_ptr can't be looked into, so it is thrown again to read its code. `e` must not be
  // null, which `ended` makes sure of before asking.
  try {
    std::rethrow_exception(e);
  } catch (const boost::system::system_error& error) {
    return error.code() == asio::error::operation_aborted;
  } catch (...) {
    return false;
  }
  return false;
}

}  // namespace

Dispatcher::Dispatcher(std::span<const Command> table, asio::any_io_executor runtime, asio::thread_pool& blocking,
                       Services services)
    : table_(table),
      runtime_(runtime),
      blocking_(blocking),
      lane_(LaneExecutor(blocking)),
      services_(std::move(services)),
      tasks_(runtime) {
  // Builds the index `find` uses: the table position of each name goes into the slot of its
  // length, so "open_file" and "deny_join" would share slot 9. A name of a bad length or a
  // repeated one throws, and no dispatcher is made.
  for (std::size_t i = 0; i < table_.size(); ++i) {
    const std::string_view name = table_[i].name;
    if (name.size() < MIN_NAME || name.size() > MAX_NAME) throw std::logic_error("command name length");
    // Asked before this entry is indexed, so a hit can only be an earlier entry. The length check
    // above comes first because `find` answers null for such a name and the slot below is chosen
    // by it.
    if (find(name)) throw std::logic_error(fmt::format("command {} listed twice", name));
    by_length_[name.size()].push_back(static_cast<std::uint16_t>(i));
  }
}

void Dispatcher::manage(std::shared_ptr<AccountState> accounts) {
  std::lock_guard lock(mutex_);
  accounts_ = std::move(accounts);
}

// Returns a shared pointer of its own: the caller keeps the state alive after the lock is gone,
// even if `manage` puts another in its place.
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
  // The name comes from a page and may have any length; this test keeps the index inside
  // `by_length_`, which ends at MAX_NAME.
  if (name.size() < MIN_NAME || name.size() > MAX_NAME) return nullptr;
  for (const std::uint16_t i : by_length_[name.size()])
    if (table_[i].name == name) return &table_[i];
  return nullptr;
}

void Dispatcher::dispatch(Invoke invoke) {
  const Command* command = find(invoke.name);
  // The page rule also gets the null of an unknown name and is asked first, so a refused page
  // reads the refusal rather than the not-found text.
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
  // `command` points into the table, not into the invoke, so it stays valid when the invoke is
  // moved into the job.
  auto job = std::make_shared<Job>(Job{.command = command, .invoke = std::move(invoke), .binding = std::move(binding)});
  if (command->runs != Runs::task) {
    enqueue(std::move(job));
    return;
  }
  // A strand of its own: the task's cancellation is emitted where it runs.
  auto strand = asio::make_strand(runtime_);
  auto task = run(job);
  // The handler holds the job too: a task ended before `run` took the invoke out can still be
  // answered through it. When the group refuses the task, no handler is counted on and the answer
  // is given here.
  if (!tasks_.spawn_on(strand, std::move(task), [this, job](std::exception_ptr e) { ended(job.get(), e); }))
    answer_closing(*job);
}

void Dispatcher::stop() { tasks_.stop(); }

bool Dispatcher::wait_ended(std::chrono::steady_clock::time_point deadline) const {
  return tasks_.wait_ended(deadline);
}

void Dispatcher::answer_closing(Job& job) {
  if (!job.invoke.resolver.answered()) job.invoke.resolver.answer(Answer::error(std::string(CLOSING_TEXT)));
}

void Dispatcher::ended(Job* job, std::exception_ptr error) {
  if (job) answer_closing(*job);
  // Swallows an exception only when both hold: the group is stopped and the code is
  // operation_aborted. The same code while the program runs is thrown on. `job` is null for the
  // drain, which has no invoke of its own.
  if (error && !(tasks_.stopped() && is_cancellation(error))) std::rethrow_exception(error);
}

Dispatcher::Binding Dispatcher::bind(const Command& command) const {
  // An empty binding means two things, told apart later by `answer_of`: the command needs no
  // account, or there is no state yet. An error from `active()` is kept as it is and answered when
  // the command's turn comes.
  if (command.bound != Bound::account && command.bound != Bound::account_update) return {};
  Binding binding{.state = accounts(), .account = std::nullopt};
  if (binding.state) binding.account = binding.state->active();
  return binding;
}

void Dispatcher::enqueue(std::shared_ptr<Job> job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
    // One drain serves the whole queue. Of two quick invokes, the first sets the flag and starts a
    // drain; the second only queues its job and returns. Two drains at once would run commands
    // side by side on the lane.
    if (draining_) return;
    draining_ = true;
  }
  auto drained = drain();
  // A drain that ends by an exception (stopping, before it took a job) leaves the queue to here.
  auto left = [this](std::exception_ptr e) {
    if (e) close_queue();
    ended(nullptr, e);
  };
  // Spawned after the lock is released, since `close_queue` takes `mutex_` itself and a refused
  // spawn calls it at once.
  if (!tasks_.spawn_on(lane_, std::move(drained), std::move(left))) close_queue();
}

void Dispatcher::close_queue() {
  std::deque<std::shared_ptr<Job>> queued;
  {
    std::lock_guard lock(mutex_);
    // The jobs are taken out under the lock and answered without it, so an answer that leads to
    // another `dispatch` can't deadlock. With the flag cleared, a later job tries a new drain
    // instead of waiting for one that is gone.
    queued.swap(queue_);
    draining_ = false;
  }
  for (const auto& waiting : queued) answer_closing(*waiting);
}

asio::awaitable<void> Dispatcher::drain() {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) {
        // Cleared under the same lock that found the queue empty: a job queued just before is seen
        // here, one queued just after finds the flag false and starts its own drain.
        draining_ = false;
        co_return;
      }
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // The stop is emitted on the lane, after its flag is set: a cancelled
    // drain sees it here, before the wait that would throw.
    if (tasks_.stopped()) {
      answer_closing(*job);
      continue;
    }
    // Waiting for the whole command is what keeps the order. The strand alone would not, because a
    // coroutine that suspends gives the lane to others.
    co_await run(std::move(job));
  }
}

asio::awaitable<void> Dispatcher::run(std::shared_ptr<Job> job) {
  const Command& command = *job->command;
  // From here this frame owns the invoke and the binding and has to answer. A queued job is freed
  // at the reset, before its body starts.
  Invoke invoke = std::move(job->invoke);
  Binding binding = std::move(job->binding);
  job.reset();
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
  std::optional<Answer> answer;
  try {
    Answer answered = co_await answer_of(call, std::move(binding));
    answer.emplace(std::move(answered));
  } catch (const boost::system::system_error& error) {
    // Only a cancellation during the stop becomes the closing answer below; anything else goes on
    // to the group's handler, `ended`.
    if (error.code() != asio::error::operation_aborted || !tasks_.stopped()) throw;
  }
  if (!answer) {
    invoke.resolver.answer(Answer::error(std::string(CLOSING_TEXT)));
    co_return;
  }
  invoke.resolver.answer(std::move(*answer));
  // Reached only after the answer has been handed to the resolver; a command cut off by the stop
  // returns above and skips it.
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
    // Read when the command runs, not when it arrived, so it sees what earlier commands on the
    // lane changed. A missing state and a missing list give the same error.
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

  // A listed command may have no body. Its arguments are decoded first, so a malformed call hears
  // about them and not that it is unsupported.
  if (!command.body) co_return Answer::error(std::string(NOT_SUPPORTED_TEXT));
  co_return co_await command.body(call);
}

}  // namespace lumbrio::bridge
