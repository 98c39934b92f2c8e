// The server session over loopback wss:// to the test server: round trips of
// small requests with 1 and with 64 in flight, and 10,000 queued envelopes
// delivered, handled by a no-op handler and acknowledged.
#include "tests/support/temp_dir.h"
#include "apps/desktop/client/session/envelope_handler.h"
#include "apps/desktop/client/account/open_account.h"
#include "apps/desktop/client/session/requests.h"
#include "tests/support/registered_profile.h"
#include "apps/desktop/store/memory_credential_store.h"
#include "apps/desktop/store/open_store.h"
#include "tests/server/test_server.h"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <spdlog/spdlog.h>

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>
#include <string>
#include <vector>

namespace lumbrio::client {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;

constexpr int QUEUED_ENVELOPES = 10000;
constexpr int ENVELOPES_PER_SEND = 250;

class CountingHandler final : public EnvelopeHandler {
 public:
  asio::awaitable<EnvelopeOutcome> handle_envelope(Client&, const proto::InEnvelope&) override {
    ++handled;
    co_return EnvelopeOutcome::handled();
  }
  std::atomic<int> handled{0};
};

// A running program with a test server: each account it opens is registered
// there and online once open_online returns.
class World {
 public:
  World() { server_.start(); }
  ~World() {
    server_.stop();
    tasks_.stop();
    tasks_.join();
    blocking_.join();
  }

  std::shared_ptr<Client> open_online(const std::string& profile, std::shared_ptr<EnvelopeHandler> handler,
                                      Me* me_out = nullptr) {
    const Me me = registered(profile);
    if (me_out) *me_out = me;
    return open_as(profile, std::move(handler), me);
  }

  Me registered(const std::string& profile) {
    auto opened = store::open_profile_store(dir_.path() / profile, profile, credentials_);
    if (!opened) std::abort();
    auto me = testing::register_profile(server_, *opened->store);
    if (!me) std::abort();
    return *me;
  }

  std::shared_ptr<Client> open_as(const std::string& profile, std::shared_ptr<EnvelopeHandler> handler, const Me& me) {
    ClientEnv env{.runtime = tasks_.get_executor(), .blocking = blocking_, .app_handle = {}};
    auto account = open_account(std::move(env), dir_.path() / profile, profile, credentials_,
                                [&](const std::shared_ptr<Devices>&) { return handler; });
    if (!account) std::abort();
    accounts_.push_back(*account);
    auto& client = (*account)->client;
    if (!server_.wait_until([&] { return server_.device(me.device_id)->online; }, std::chrono::seconds(30)))
      std::abort();
    while (!is_online(*client)) std::this_thread::yield();
    return client;
  }

  testserver::TestServer& server() { return server_; }

 private:
  store::testing::TempDir dir_;
  store::MemoryCredentialStore credentials_;
  std::vector<std::shared_ptr<Account>> accounts_;
  asio::thread_pool tasks_{2};
  asio::thread_pool blocking_{1};
  testserver::TestServer server_;
};

asio::awaitable<bool> ask(Client& client) {
  proto::Request req = proto::request::SetActive{true};
  co_return static_cast<bool>(co_await request(client, std::move(req)));
}

void BM_RequestRoundTrip(benchmark::State& state) {
  const int in_flight = static_cast<int>(state.range(0));
  World world;
  auto client = world.open_online("a", nullptr);
  std::vector<std::future<bool>> waiting;
  for (auto _ : state) {
    waiting.clear();
    for (int i = 0; i < in_flight; ++i) waiting.push_back(asio::co_spawn(client->strand, ask(*client), asio::use_future));
    for (auto& w : waiting)
      if (!w.get()) state.SkipWithError("request failed");
  }
  state.SetItemsProcessed(state.iterations() * in_flight);
}
BENCHMARK(BM_RequestRoundTrip)->Arg(1)->Arg(64)->UseRealTime()->Unit(benchmark::kMicrosecond);

asio::awaitable<bool> send_batch(Client& from, Me to, int count) {
  proto::request::Send send;
  send.to_user = to.user_id;
  for (int i = 0; i < count; ++i) {
    proto::OutEnvelope out;
    out.to_device = to.device_id;
    out.ciphertext.kind = proto::Ciphertext::NORMAL;
    out.ciphertext.body = "AwgAEiCbKpFzyT9xG1jQcLlE0e4Fh7uVnkwQ6mK2Ry3o8aPdXhog";
    send.envelopes.push_back(std::move(out));
  }
  proto::Request req = std::move(send);
  co_return static_cast<bool>(co_await request(from, std::move(req)));
}

std::size_t writer_backlog(const Client& client) {
  return client.writer_slot.with([](const std::shared_ptr<FrameQueue>& q) { return q ? q->size() : 0; });
}

// From the open of an account with 10,000 envelopes waiting until each one is
// handled and its acknowledgement has reached the server, or was dropped
// because 512 frames already waited for the writer (the queue's rule).
void BM_QueuedEnvelopesDeliveredAndAcked(benchmark::State& state) {
  World world;
  auto sender = world.open_online("sender", nullptr);
  int round = 0;
  std::size_t acked = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string profile = "r" + std::to_string(round++);
    const Me me = world.registered(profile);
    for (int sent = 0; sent < QUEUED_ENVELOPES; sent += ENVELOPES_PER_SEND)
      if (!asio::co_spawn(sender->strand, send_batch(*sender, me, ENVELOPES_PER_SEND), asio::use_future).get())
        state.SkipWithError("send failed");
    const std::size_t acks_before = world.server().received("ack");
    auto handler = std::make_shared<CountingHandler>();
    state.ResumeTiming();

    auto client = world.open_as(profile, handler, me);
    while (handler->handled.load() < QUEUED_ENVELOPES || writer_backlog(*client) > 0) std::this_thread::yield();
    // The server answers in order: once this answer is back, every acknowledgement before it was read.
    if (!asio::co_spawn(client->strand, ask(*client), asio::use_future).get()) state.SkipWithError("request failed");

    state.PauseTiming();
    acked += world.server().received("ack") - acks_before;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * QUEUED_ENVELOPES);
  state.counters["acked"] = benchmark::Counter(static_cast<double>(acked), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_QueuedEnvelopesDeliveredAndAcked)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace lumbrio::client

// The session logs every sign-in; keep the figures readable.
int main(int argc, char** argv) {
  spdlog::set_level(spdlog::level::err);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
