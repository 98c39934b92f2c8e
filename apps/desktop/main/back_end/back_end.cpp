// The steps in their fixed order; `stop` undoes them in reverse.
#include "apps/desktop/main/back_end/back_end.h"

#include "apps/desktop/client/account/open_account.h"
#include "apps/desktop/client/plans/link_preview.h"
#include "apps/desktop/main/account_shell.h"
#include "apps/desktop/main/desktop_dirs.h"
#include "apps/desktop/main/desktop_integration.h"
#include "apps/desktop/main/memory_trim.h"
#include "apps/desktop/main/setup.h"
#include "apps/desktop/main/shell_update_desktop.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include <csignal>
#include <future>
#include <vector>

namespace lumbrio::desktop {
namespace fs = std::filesystem;

// The asynchronous runtime and the blocking pool that every account shares,
// and the stop signals heard on it.
struct BackEnd::Runtime {
  boost::asio::thread_pool tasks{2};
  boost::asio::thread_pool blocking{2};
  // Declared after tasks, which it runs on, so that it is destroyed before the pool.
  boost::asio::signal_set stop_signals{tasks, SIGINT, SIGTERM};

  // The pools end in this order because tasks may hand work to the blocking pool. Queued tasks are
  // dropped by stop(), while the blocking pool is only joined, so the work it already has runs to
  // its end.
  void stop() {
    stop_signals.cancel();
    tasks.stop();
    tasks.join();
    blocking.join();
  }
};

namespace {

// Every account ends its tasks; one that has not ended in time is dropped
// with the runtime all the same.
void stop_accounts(const std::vector<accounts::AccountPtr>& accounts) {
  // All accounts are told to stop before any of them is waited for, so they wind down side by
  // side.
  std::vector<std::future<void>> ended;
  for (const auto& account : accounts) {
    account->client->stop();
    // The wait for the end runs on the client's own strand, so the runtime must still be running
    // at this point.
    ended.push_back(boost::asio::co_spawn(account->client->strand, account->client->stopped(), boost::asio::use_future));
  }
  // One deadline for all of them: three slow accounts together take at most SHUTDOWN_WAIT, not
  // three times as long.
  const auto deadline = std::chrono::steady_clock::now() + SHUTDOWN_WAIT;
  for (auto& f : ended) f.wait_until(deadline);
}

}  // namespace

// Creates only what needs no account and cannot report a failure; start() does the rest.
BackEnd::BackEnd(BackEndParts parts)
    : options_(parts.options),
      env_(parts.env),
      runtime_(std::make_unique<Runtime>()),
      hub_(std::make_shared<bridge::EventHub>()),
      shell_link_(std::make_shared<ShellLink>()),
      autostart_(std::make_shared<XdgAutostart>(desktop_dirs(parts.env).config_home, running_program())) {}

// Builds in order of need: the runtime first, then the accounts that run on it, then the updates
// that work with the accounts, and last the host that takes commands for all of them. The shell is
// not attached yet; open() does that.
Result<std::unique_ptr<BackEnd>> BackEnd::start(BackEndParts parts) {
  // Owned from the start, so an early return destroys it and its destructor stops whatever already
  // runs.
  std::unique_ptr<BackEnd> self(new BackEnd(parts));
  Runtime& runtime = *self->runtime_;
  boost::asio::co_spawn(runtime.tasks, keep_heap_trimmed(net::system_clock(), TRIM_CHECK_INTERVAL),
                        boost::asio::detached);
  // Waits once, so only the first signal calls quit. Cancelling the set at shutdown gives an error
  // code, which keeps that from looking like a signal.
  runtime.stop_signals.async_wait([quit = parts.quit](const boost::system::error_code& ec, int) {
    if (!ec && quit) quit();
  });

  // Kept by the accounts to open an added one later: it holds nothing of this call's.
  accounts::OpenAccount open = [rt = &runtime, hub = self->hub_, account_shell = desktop::account_shell(self->shell_link_),
                                credentials = &parts.credentials](const fs::path& folder, std::string_view profile) {
    return client::open_account(
        client::ClientEnv{
            .runtime = rt->tasks.get_executor(),
            .blocking = rt->blocking,
            .app_handle = hub,
            .notifier = account_shell.notifier,
            .main_window = account_shell.main_window,
            .capture_protection = account_shell.capture_protection,
        },
        folder, profile, *credentials);
  };
  auto setup = setup_accounts(parts.options, SetupEnv{
                                                 .app_handle = self->hub_,
                                                 .open = std::move(open),
                                                 .credentials = parts.credentials,
                                                 .app_data = parts.app_data,
                                             });
  if (!setup) return setup.error();  // the runtime stops as `self` goes
  self->accounts_ = std::move(setup->accounts);
  self->active_ = std::move(setup->active);

  // The caller may supply its own desktop for updates; without one, the shell's is used.
  auto update_desktop = parts.update_desktop ? parts.update_desktop(self->shell_link_)
                                             : std::make_shared<ShellUpdateDesktop>(self->shell_link_);
  auto updates = start_updates(UpdateSetup{.app_handle = self->hub_,
                                           .desktop = std::move(update_desktop),
                                           .runtime = runtime.tasks.get_executor(),
                                           .blocking = runtime.blocking},
                               self->accounts_);
  // A second reference, kept because the host takes the other one and stop() must still reach the
  // update loops.
  self->updates_ = updates;
  self->host_ = std::make_unique<bridge::Host>(bridge::HostConfig{
      .hub = self->hub_,
      .accounts = self->accounts_,
      .update = std::move(updates),
      .runtime = runtime.tasks.get_executor(),
      .blocking = runtime.blocking,
      .table = parts.commands ? parts.commands(*self->hub_) : bridge::command_table(),
      .services = {
          .link_previews = std::make_shared<client::plans::LinkPreviews>(),
          .shell = self->shell_link_,
          .autostart = self->autostart_,
          .park = {.credentials = &parts.credentials},
      },
  });
  return self;
}

BackEnd::~BackEnd() { stop(); }

// Needs a back end that start() has completed, since it uses the accounts and the active one.
Result<void> BackEnd::open(Shell& shell) {
  // Attached first, because open_shell already works through the link.
  shell_link_->attach(&shell);
  if (auto opened = open_shell(*shell_link_, options_, accounts_); !opened) return opened;
  // Reached only once the shell has opened, so a failed start leaves the desktop integration
  // untouched.
  integrate_desktop(options_,
                    DesktopIntegration{.dirs = desktop_dirs(env_), .program = running_program(), .autostart = *autostart_},
                    *active_->client);
  return {};
}

// May be called directly and again by the destructor; the second call does nothing.
void BackEnd::stop() {
  if (stopped_) return;
  stopped_ = true;
  // This and the two checks below matter when start() failed halfway and the member was never set.
  if (updates_) updates_->loops().stop();
  // The commands first: one under way may wait on an account.
  if (host_) host_->stop(std::chrono::steady_clock::now() + SHUTDOWN_WAIT);
  if (accounts_) stop_accounts(accounts_->clients());
  // Comes after the accounts, whose closing tasks need its threads, and before the members that
  // tasks may still use are released.
  runtime_->stop();
  active_.reset();  // the clients go with the accounts
  accounts_.reset();
  // Detached last, so that whatever ran until now could still reach the shell through the link.
  shell_link_->detach();
}

}  // namespace lumbrio::desktop
