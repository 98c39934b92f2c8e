// Encrypting one payload for every device of one user with three devices, and
// of 63 such users in turn, through the loopback server: warm (existing
// sessions) and cold (claims and new sessions every time), with the round trip
// of one request for scale. Reports payloads/s and the requests each payload costs.
#include "apps/desktop/client/account/open_account.h"
#include "apps/desktop/client/devices/encrypt_for_devices.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/me_json.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/memory_credential_store.h"
#include "apps/desktop/store/open_store.h"
#include "e2ee/one_time_keys.h"
#include "tests/server/test_server.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace lumbrio::client {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;

constexpr int USERS = 63;
constexpr int DEVICES_PER_USER = 3;
const char* const COUNTED_REQUESTS[] = {"get_devices", "claim_key", "send"};

asio::awaitable<Result<proto::Response>> get_devices(Client& client, std::string user) {
  proto::Request ask = proto::request::GetDevices{std::move(user)};
  co_return co_await request(client, std::move(ask));
}

testserver::SignedKey server_key(const proto::SignedOneTimeKey& k) { return {k.key_id, k.key, k.signature}; }

// A device the server knows, with keys to claim; no client runs for it.
testserver::DeviceInfo listed_device(testserver::TestServer& server, e2ee::Account& account) {
  auto batch = e2ee::generate_one_time_keys(account, 50, true);
  std::vector<testserver::SignedKey> keys;
  for (const auto& k : batch.keys) keys.push_back(server_key(k));
  return server.register_device(account.identity_key(), account.signing_key(), keys, server_key(*batch.fallback_key));
}

// One sending account online at a server that lists USERS recipients.
class Setup {
 public:
  Setup() {
    server_.start();
    for (int u = 0; u < USERS; ++u) {
      std::string user;
      for (int d = 0; d < DEVICES_PER_USER; ++d) {
        if (d > 0) server_.join_next_registration(user);
        auto account = e2ee::Account::create();
        user = listed_device(server_, account).user_id;
      }
      users_.push_back(user);
    }
    open_sender();
  }
  ~Setup() {
    tasks_.stop();
    tasks_.join();
    blocking_.join();
    server_.stop();
  }

  const std::vector<std::string>& users() const { return users_; }
  std::size_t requests() const {
    std::size_t n = 0;
    for (const char* op : COUNTED_REQUESTS) n += server_.received(op);
    return n;
  }
  void round_trip() {
    auto answer = asio::co_spawn(client_->strand, get_devices(*client_, users_.front()), asio::use_future).get();
    if (!answer) throw std::runtime_error("get_devices: " + answer.error().text());
  }
  void encrypt(const std::string& user, const proto::Payload& payload, bool cold) {
    EncryptOptions options{.ephemeral = true, .force_new_session = cold};
    auto sent = asio::co_spawn(client_->strand, encrypt_for_devices(*account_->devices, user, payload, std::move(options)),
                               asio::use_future)
                    .get();
    if (!sent) throw std::runtime_error("encrypt_for_devices: " + sent.error().text());
  }

 private:
  void open_sender() {
    auto account = e2ee::Account::create();
    const auto device = listed_device(server_, account);
    account.mark_keys_published();
    {
      auto opened = store::open_profile_store(dir_ / "sender", "sender", credentials_);
      if (!opened) throw std::runtime_error(opened.error().text());
      auto& st = *opened->store;
      (void)store::kv_put(st, store::kv_keys::ME, Me{device.user_id, device.device_id, server_.address()});
      (void)store::kv_set_account(st, e2ee::pickle_account(account, st.pickle_key().bytes()));
    }
    auto opened = open_account(ClientEnv{.runtime = tasks_.get_executor(), .blocking = blocking_, .app_handle = {}},
                               dir_ / "sender", "sender", credentials_);
    if (!opened) throw std::runtime_error(opened.error().text());
    account_ = *opened;
    client_ = account_->client;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!is_online(*client_)) {
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("sender not online");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  asio::thread_pool tasks_{2};
  asio::thread_pool blocking_{1};
  store::testing::TempDir temp_;
  fs::path dir_ = temp_.path();
  testserver::TestServer server_;
  store::MemoryCredentialStore credentials_;
  std::vector<std::string> users_;
  std::shared_ptr<Account> account_;
  std::shared_ptr<Client> client_;
};

Setup& setup() {
  static Setup s;
  return s;
}

proto::Payload message() {
  proto::payload::Text text;
  text.id = "0123456789abcdef0123456789abcdef";
  text.to = "c";
  text.body = "Yarın saat onda buluşalım mı? Kahveler benden.";
  text.ts = 1'700'000'000'000;
  return text;
}

// One payload to `users` recipients per iteration.
void run(benchmark::State& state, int users, bool cold) {
  auto& s = setup();
  const auto payload = message();
  for (int u = 0; u < users; ++u) s.encrypt(s.users()[u], payload, false);  // sessions exist from here on
  const std::size_t before = s.requests();
  for (auto _ : state) {
    for (int u = 0; u < users; ++u) s.encrypt(s.users()[u], payload, cold);
  }
  const auto payloads = static_cast<double>(state.iterations());
  state.counters["payloads/s"] = benchmark::Counter(payloads, benchmark::Counter::kIsRate);
  state.counters["requests/payload"] = static_cast<double>(s.requests() - before) / payloads;
  state.counters["copies/payload"] = users * DEVICES_PER_USER;
}

void BM_RequestRoundTrip(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) s.round_trip();
}
void BM_OneUserWarm(benchmark::State& state) { run(state, 1, false); }
void BM_ManyUsersWarm(benchmark::State& state) { run(state, USERS, false); }
void BM_OneUserCold(benchmark::State& state) { run(state, 1, true); }
void BM_ManyUsersCold(benchmark::State& state) { run(state, USERS, true); }

// Warm first: every cold run adds a session per device, and longer session
// lists cost more to save.
BENCHMARK(BM_RequestRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneUserWarm)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyUsersWarm)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneUserCold)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyUsersCold)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumbrio::client
