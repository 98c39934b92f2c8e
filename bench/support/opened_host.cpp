/*
 * Opens one account in a temporary directory, wraps it in a fixed account list and puts a bridge
 * host on top, all sharing one hub and the same two pools.
 */
#include "bench/support/opened_host.h"

#include "apps/desktop/client/account/open_account.h"

#include <spdlog/spdlog.h>

#include <cstdlib>

namespace lumbrio::client::bench {

OpenedHost::OpenedHost() {
  spdlog::set_level(spdlog::level::warn);  // the open logs at info; keep the figures readable
  const ClientEnv env{.runtime = tasks.get_executor(), .blocking = blocking, .app_handle = hub};
  auto opened = open_account(env, root.path() / "p", "p", credentials);
  if (!opened) std::abort();
  // The list holds just the account opened above, and "p" names it here as it did in open_account.
  accounts = std::make_shared<accounts::Accounts>(
      accounts::AccountsConfig{.app_handle = hub, .root = root.path(), .prefix = "", .fixed = true, .open = {}},
      std::vector<accounts::AccountPtr>{*opened}, "p");
  host = std::make_unique<bridge::Host>(
      bridge::HostConfig{.hub = hub, .accounts = accounts, .runtime = tasks.get_executor(), .blocking = blocking});
}

OpenedHost::~OpenedHost() {
  // The host was given both pools, so it is destroyed while they still exist and run.
  host.reset();
  tasks.stop();
  tasks.join();
  blocking.join();
}

}  // namespace lumbrio::client::bench
