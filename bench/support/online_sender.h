// One account registered at a test server, opened on pools of its own and
// online: what the sending benchmarks send from, and the peers they send to.
#pragma once

#include "apps/desktop/client/account/account.h"
#include "apps/desktop/client/devices/encrypt_for_devices.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/event_sink.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/store/memory_credential_store.h"
#include "tests/server/test_server.h"
#include "tests/support/temp_dir.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include <memory>
#include <string>

namespace lumbrio::client::bench {

class OnlineSender {
 public:
  // Throws when the account cannot be set up or is not online within 10 s.
  // `events`: where the account's events go; none: nowhere.
  explicit OnlineSender(testserver::TestServer& server, std::shared_ptr<EventSink> events = {});
  // Stops the pools; the server may go afterwards.
  ~OnlineSender();
  OnlineSender(const OnlineSender&) = delete;
  OnlineSender& operator=(const OnlineSender&) = delete;

  Account& account() { return *account_; }
  Client& client() { return *account_->client; }
  // The account's identity; throws before registration.
  Me me();

  // encrypt_for_devices and its send; throws on failure.
  void encrypt(const std::string& user, const proto::Payload& payload, EncryptOptions options);

  // Runs a coroutine on the client's strand and waits for its result.
  template <class T>
  T run(boost::asio::awaitable<T> task) {
    return boost::asio::co_spawn(client().strand, std::move(task), boost::asio::use_future).get();
  }

 private:
  boost::asio::thread_pool tasks_{2};
  boost::asio::thread_pool blocking_{1};
  store::testing::TempDir temp_;
  store::MemoryCredentialStore credentials_;
  std::shared_ptr<Account> account_;
};

}  // namespace lumbrio::client::bench
