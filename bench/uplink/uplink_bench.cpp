// Incoming while the receiver's uplink is slow: 1,500 texts from one peer,
// sent in requests of 250 while the receiver is online, until every one is
// stored and announced; "slow" with every frame the receiver sends (its
// acknowledgements, receipts, device-list requests) reaching the loopback
// wss:// test server 1 s late, "fast" without. The sides run in turn for 5
// rounds; medians, "slow/fast" (goal at most 1.5), and apart from them the
// wait that follows until the server has every acknowledgement.
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/store/secret.h"
#include "bench/support/counting_events.h"
#include "bench/support/interleaved.h"
#include "bench/support/online_sender.h"
#include "proto/payload.h"
#include "tests/server/test_server.h"

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumbrio::client {
namespace {

namespace asio = boost::asio;

constexpr int TEXTS = 1500;
constexpr int TEXTS_PER_SEND = 250;
constexpr int ROUNDS = 5;
constexpr std::chrono::milliseconds SLOW_UPLINK{1000};

[[noreturn]] void give_up(const char* what) {
  std::fprintf(stderr, "bench_uplink: %s\n", what);
  std::abort();
}

proto::payload::Text text(std::string id, std::string to) {
  proto::payload::Text t;
  t.id = std::move(id);
  t.to = std::move(to);
  t.body = "Yarın saat onda buluşalım mı? Kahveler benden.";
  return t;
}

class World {
 public:
  World() {
    spdlog::set_level(spdlog::level::err);  // the session logs every sign-in; keep the figures readable
    server_.start();
    sender_.emplace(server_);
    receiver_.emplace(server_, events_);
    receiver_me_ = receiver_->me();
    // The session both ways and the sender's devices known, before anything is measured.
    sender_->encrypt(receiver_me_.user_id, text("warm", receiver_me_.user_id), {});
    events_->messages.wait_for(++expected_);
    settle();
  }
  ~World() {
    receiver_.reset();
    sender_.reset();
    server_.stop();
  }

  void round(bench::Interleaved& rounds, const std::string& side, std::chrono::milliseconds uplink) {
    server_.set_uplink_delay(receiver_me_.device_id, uplink);
    auto sends = encrypted(side);
    expected_ += TEXTS;
    rounds.time(side, [&] {
      for (auto& send : sends) {
        if (!sender_->run(request(sender_->client(), std::move(send)))) give_up("sending");
      }
      events_->messages.wait_for(expected_);
    });
    rounds.time(side + "_acks", [&] { settle(); });
    server_.set_uplink_delay(receiver_me_.device_id, std::chrono::milliseconds(0));
  }

 private:
  // Every envelope acknowledged.
  void settle() {
    if (!server_.wait_until([&] { return server_.stored_envelopes(receiver_me_.device_id).empty(); },
                            std::chrono::seconds(60)))
      give_up("acknowledgements missing");
  }

  // The round's texts, encrypted with the sender's session, in requests of TEXTS_PER_SEND.
  std::vector<proto::Request> encrypted(const std::string& side) {
    const std::string key = server_.device(receiver_me_.device_id)->identity_key;
    return sender_->run([](Client& from, Me to, std::string key,
                           std::string prefix) -> asio::awaitable<std::vector<proto::Request>> {
      std::vector<proto::Request> sends;
      auto e2ee = co_await from.e2ee.lock();
      auto& state = **e2ee;
      proto::request::Send send;
      for (int i = 0; i < TEXTS; ++i) {
        const std::string plain =
            proto::json::to_json(proto::Payload(text(prefix + std::to_string(i), to.user_id)));
        auto ct = state.encrypt(key, store::as_bytes(plain));
        if (!ct) co_return std::vector<proto::Request>{};
        send.envelopes.push_back(proto::OutEnvelope{to.device_id, std::move(*ct)});
        if (send.envelopes.size() == TEXTS_PER_SEND) {
          send.to_user = to.user_id;
          sends.emplace_back(std::exchange(send, {}));
        }
      }
      co_return sends;
    }(sender_->client(), receiver_me_, key, side + std::to_string(rounds_++) + "-"));
  }

  testserver::TestServer server_;
  std::shared_ptr<bench::CountingEvents> events_ = std::make_shared<bench::CountingEvents>();
  std::optional<bench::OnlineSender> sender_;
  std::optional<bench::OnlineSender> receiver_;
  Me receiver_me_;
  int expected_ = 0;
  int rounds_ = 0;
};

void BM_IncomingOverASlowUplink(benchmark::State& state) {
  World w;
  bench::Interleaved rounds;
  for (auto _ : state) {
    for (int round = 0; round < ROUNDS; ++round) {
      w.round(rounds, "fast", std::chrono::milliseconds(0));
      w.round(rounds, "slow", SLOW_UPLINK);
    }
  }
  rounds.report_medians(state);
  rounds.report_ratio(state, "slow", "fast");
}
BENCHMARK(BM_IncomingOverASlowUplink)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace lumbrio::client
