// Encrypting one payload for every device of one user with three devices, and
// of 63 such users in turn, through the loopback server: warm (existing
// sessions) and cold (claims and new sessions every time), with the round trip
// of one request for scale. Reports payloads/s and the requests each payload costs.
#include "apps/desktop/client/devices/encrypt_for_devices.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/requests.h"
#include "bench/support/online_sender.h"
#include "tests/server/test_server.h"
#include "tests/support/registered_profile.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumbrio::client {
namespace {

namespace asio = boost::asio;

constexpr int USERS = 63;
constexpr int DEVICES_PER_USER = 3;
const char* const COUNTED_REQUESTS[] = {"get_devices", "claim_key", "send"};

asio::awaitable<Result<proto::Response>> get_devices(Client& client, std::string user) {
  proto::Request ask = proto::request::GetDevices{std::move(user)};
  co_return co_await request(client, std::move(ask));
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
        user = testing::register_device(server_, account).user_id;
      }
      users_.push_back(user);
    }
    sender_.emplace(server_);
  }
  ~Setup() {
    sender_.reset();
    server_.stop();
  }

  const std::vector<std::string>& users() const { return users_; }
  std::size_t requests() const {
    std::size_t n = 0;
    for (const char* op : COUNTED_REQUESTS) n += server_.received(op);
    return n;
  }
  void round_trip() {
    auto answer = sender_->run(get_devices(sender_->client(), users_.front()));
    if (!answer) throw std::runtime_error("get_devices: " + answer.error().text());
  }
  void encrypt(const std::string& user, const proto::Payload& payload, bool cold) {
    sender_->encrypt(user, payload, EncryptOptions{.ephemeral = true, .force_new_session = cold});
  }

 private:
  testserver::TestServer server_;
  std::vector<std::string> users_;
  std::optional<bench::OnlineSender> sender_;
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
