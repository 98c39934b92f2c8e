/*
 * Registers a fresh profile in a temporary store, opens that store again as a full account and
 * blocks until the account is online, so later calls can send at once. The constructor does these
 * steps in order, and each one needs the one before. Afterwards encrypt goes through run, which
 * hands the coroutine to the client's strand and waits, and failed results come out as exceptions.
 */
#include "bench/support/online_sender.h"

#include "apps/desktop/client/account/open_account.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/store/open_store.h"
#include "tests/support/registered_profile.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace lumbrio::client::bench {

OnlineSender::OnlineSender(testserver::TestServer& server, std::shared_ptr<EventSink> events) {
  const auto dir = temp_.path() / "sender";
  {
    // The inner block lets go of this opened store before open_account opens the same directory
    // with the same credentials.
    auto opened = store::open_profile_store(dir, "sender", credentials_);
    if (!opened) throw std::runtime_error(opened.error().text());
    if (auto me = testing::register_profile(server, *opened->store); !me) throw std::runtime_error(me.error().text());
  }
  auto opened = open_account(ClientEnv{.runtime = tasks_.get_executor(), .blocking = blocking_, .app_handle = std::move(events)}, dir,
                             "sender", credentials_);
  if (!opened) throw std::runtime_error(opened.error().text());
  account_ = *opened;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Coming online happens on the pools, so this thread polls every 5 ms.
  while (!is_online(client())) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("sender not online");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

Me OnlineSender::me() {
  auto me = current_me(client());
  if (!me) throw std::runtime_error("not registered");
  return *me;
}

void OnlineSender::encrypt(const std::string& user, const proto::Payload& payload, EncryptOptions options) {
  auto sent = run(encrypt_for_devices(*account_->devices, user, payload, std::move(options)));
  if (!sent) throw std::runtime_error("encrypt_for_devices: " + sent.error().text());
}

OnlineSender::~OnlineSender() {
  // Stopping drops handlers still queued on tasks_, and join waits for those already running.
  // blocking_ is only joined, so work queued there still finishes.
  tasks_.stop();
  tasks_.join();
  blocking_.join();
}

}  // namespace lumbrio::client::bench
