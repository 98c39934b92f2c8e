// One opened account (unregistered) behind a bridge host, on pools of its
// own: what the bridge benchmarks call commands on.
#pragma once

#include "apps/desktop/accounts/accounts.h"
#include "apps/desktop/main/bridge/event_hub.h"
#include "apps/desktop/main/bridge/host.h"
#include "apps/desktop/store/memory_credential_store.h"
#include "tests/support/temp_dir.h"

#include <boost/asio/thread_pool.hpp>

#include <memory>

namespace lumbrio::client::bench {

struct OpenedHost {
  // Aborts when the account cannot be opened.
  OpenedHost();
  // The host goes first, then the pools.
  ~OpenedHost();
  OpenedHost(const OpenedHost&) = delete;
  OpenedHost& operator=(const OpenedHost&) = delete;

  boost::asio::thread_pool tasks{2};
  boost::asio::thread_pool blocking{2};
  store::testing::TempDir root;
  store::MemoryCredentialStore credentials;
  std::shared_ptr<bridge::EventHub> hub = std::make_shared<bridge::EventHub>();
  std::shared_ptr<accounts::Accounts> accounts;
  std::unique_ptr<bridge::Host> host;
};

}  // namespace lumbrio::client::bench
