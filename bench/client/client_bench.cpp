// The server session over loopback wss:// to the test server: request round
// trips beside their raw pairs (described at BM_RoundTrips), and 10,000
// queued Olm envelopes decrypted (with the session saves) and acknowledged,
// timed from an account that is already signed in.
#include "apps/desktop/client/account/open_account.h"
#include "apps/desktop/client/devices/decrypt_envelope.h"
#include "apps/desktop/client/session/async_queue.h"
#include "apps/desktop/client/session/connection_task.h"
#include "apps/desktop/client/session/envelope_handler.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/store/memory_credential_store.h"
#include "apps/desktop/store/open_store.h"
#include "apps/desktop/store/secret.h"
#include "e2ee/account.h"
#include "proto/client_msg.h"
#include "proto/server_msg.h"
#include "tests/server/test_server.h"
#include "tests/support/registered_profile.h"
#include "tests/support/temp_dir.h"

#include "bench/support/interleaved.h"
#include "bench/support/raw_wss.h"
#include "tests/server/certificate.h"

#include <benchmark/benchmark.h>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <spdlog/spdlog.h>

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>
#include <string>
#include <vector>

namespace lumbrio::client {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace fs = std::filesystem;

constexpr int QUEUED_ENVELOPES = 10000;
constexpr int ENVELOPES_PER_SEND = 250;

// Decrypts like the program's handler, but holds the first envelope until
// the timing starts, so that opening the account and signing in stay outside
// it; tells when the last one is through.
class GatedHandler final : public EnvelopeHandler {
 public:
  GatedHandler(std::weak_ptr<Devices> devices, int expected) : decrypting_(std::move(devices)), expected_(expected) {}

  asio::awaitable<EnvelopeOutcome> handle_envelope(Client& client, const proto::InEnvelope& envelope) override {
    if (!opened_.load()) co_await gate_.pop();
    auto outcome = co_await decrypting_.handle_envelope(client, envelope);
    if (outcome.kind != EnvelopeOutcome::Kind::handled) failed_.store(true);
    if (++handled_ == expected_) done_.set_value();
    co_return outcome;
  }

  void open() {
    opened_.store(true);
    gate_.try_push(1);
  }
  // Waits for the last envelope without spinning; false when any failed.
  bool wait_done() {
    done_.get_future().wait();
    return !failed_.load();
  }

 private:
  DecryptingEnvelopeHandler decrypting_;
  const int expected_;
  AsyncQueue<int> gate_;
  std::atomic<bool> opened_{false};
  std::atomic<bool> failed_{false};
  int handled_ = 0;  // only on the account's strand
  std::promise<void> done_;
};

using HandlerFactory = std::function<std::shared_ptr<EnvelopeHandler>(const std::shared_ptr<Devices>&)>;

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
    accounts_.clear();  // a Client's strand must not outlive its pool
  }

  std::shared_ptr<Client> open_online(const std::string& profile, Me* me_out = nullptr) {
    const Me me = registered(profile);
    if (me_out) *me_out = me;
    return open_as(profile, nullptr, me);
  }

  Me registered(const std::string& profile) {
    auto opened = store::open_profile_store(dir_.path() / profile, profile, credentials_);
    if (!opened) std::abort();
    auto me = testing::register_profile(server_, *opened->store);
    if (!me) std::abort();
    return *me;
  }

  // `make_handler`: none for the program's own handler.
  std::shared_ptr<Client> open_as(const std::string& profile, const HandlerFactory& make_handler, const Me& me) {
    ClientEnv env{.runtime = tasks_.get_executor(), .blocking = blocking_, .app_handle = {}};
    auto account = open_account(std::move(env), dir_.path() / profile, profile, credentials_, make_handler);
    if (!account) std::abort();
    accounts_.push_back(*account);
    auto& client = (*account)->client;
    if (!server_.wait_until([&] { return server_.device(me.device_id)->online; }, std::chrono::seconds(30)))
      std::abort();
    while (!is_online(*client)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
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

const std::string REQUEST_FRAME = R"({"t":"req","id":1,"req":{"op":"set_active","active":true}})";

// A peer thread that echoes each frame with blocking Beast calls and does nothing else.
class EchoPeer {
 public:
  using tcp = asio::ip::tcp;

  EchoPeer() {
    server_tls_.use_certificate(asio::buffer(cert_.der), asio::ssl::context::asn1);
    server_tls_.use_private_key(asio::buffer(cert_.key_der), asio::ssl::context::asn1);
    const tcp::endpoint loopback(asio::ip::address_v4::loopback(), 0);
    acceptor_.open(loopback.protocol());
    acceptor_.bind(loopback);
    acceptor_.listen();
    peer_ = std::thread([this] { serve(); });
  }
  ~EchoPeer() { peer_.join(); }  // ends when its client closes

  tcp::endpoint endpoint() const { return acceptor_.local_endpoint(); }

 private:
  void serve() {
    boost::system::error_code ec;
    beast::websocket::stream<beast::ssl_stream<tcp::socket>> peer(acceptor_.accept(), server_tls_);
    peer.next_layer().next_layer().set_option(tcp::no_delay(true));
    peer.next_layer().handshake(asio::ssl::stream_base::server, ec);
    if (!ec) peer.accept(ec);
    beast::flat_buffer buffer;
    while (!ec) {
      peer.read(buffer, ec);
      if (ec) break;
      peer.text(true);
      peer.write(buffer.data(), ec);
      buffer.consume(buffer.size());
    }
  }

  testserver::Certificate cert_ = testserver::make_certificate(testserver::CertFault::none);
  asio::ssl::context server_tls_{asio::ssl::context::tls_server};
  asio::io_context accept_io_;
  tcp::acceptor acceptor_{accept_io_};
  std::thread peer_;
};

// The sides of the round-trip pairs, each ready to send `in_flight` requests.
class RoundTrips {
 public:
  explicit RoundTrips(int in_flight) : in_flight_(in_flight), frames_(static_cast<std::size_t>(in_flight), REQUEST_FRAME) {
    program_ = world_.open_online("a");
    auto account = e2ee::Account::create();
    const auto device = world_.server().register_device(account.identity_key(), account.signing_key());
    raw_.sign_in(device.device_id, [&](const std::string& text) { return account.sign(text); });
  }

  bool program() {
    waiting_.clear();
    for (int i = 0; i < in_flight_; ++i)
      waiting_.push_back(asio::co_spawn(program_->strand, ask(*program_), asio::use_future));
    bool ok = true;
    for (auto& w : waiting_) ok = w.get() && ok;
    return ok;
  }
  bool raw_wss() { return raw_.round(frames_, R"({"t":"res")"); }
  // Blocking, on this thread: every frame out, then every echo in.
  void raw_echo() {
    for (const auto& frame : frames_) echo_client_.write(frame);
    for (int i = 0; i < in_flight_; ++i) (void)echo_client_.read();
  }

 private:
  const int in_flight_;
  const std::vector<std::string> frames_;
  World world_;
  std::shared_ptr<Client> program_;
  bench::RawWss raw_{asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), world_.server().port())};
  EchoPeer echo_peer_;
  bench::RawWss echo_client_{echo_peer_.endpoint()};
  std::vector<std::future<bool>> waiting_;
};

// Request round trips over loopback wss://, `in_flight` at a time:
//  - program: `request` (set_active) on an account signed in at the test
//    server, each started on the account's strand from this thread and
//    awaited here through a future;
//  - raw_wss: a bare Beast client on a strand of its own pool of two, signed
//    in at the same server, writes the same frames from one coroutine and
//    reads until as many answers came, awaited here through a future;
//  - raw_echo: a blocking Beast client against a peer thread that echoes
//    every frame with blocking calls: the transport's floor.
// Every round times `REPEATS` rounds of each side in turn; the medians over
// 5 rounds are µs per `in_flight` round trips, and ratio = raw / program.
void BM_RoundTrips(benchmark::State& state) {
  const int in_flight = static_cast<int>(state.range(0));
  const int repeats = in_flight == 1 ? 400 : 40;
  RoundTrips sides(in_flight);
  bench::Interleaved rounds;
  for (auto _ : state) {
    for (int round = 0; round < 5; ++round) {
      if (bench::side_wanted("program"))
        rounds.time("program", [&] {
          for (int i = 0; i < repeats; ++i)
            if (!sides.program()) state.SkipWithError("request failed");
        });
      if (bench::side_wanted("raw_wss"))
        rounds.time("raw_wss", [&] {
          for (int i = 0; i < repeats; ++i)
            if (!sides.raw_wss()) state.SkipWithError("raw request failed");
        });
      if (bench::side_wanted("raw_echo"))
        rounds.time("raw_echo", [&] {
          for (int i = 0; i < repeats; ++i) sides.raw_echo();
        });
    }
  }
  rounds.report_medians(state, repeats / 1000.0, "_us");
  rounds.report_ratio(state, "raw_wss", "program");
  rounds.report_ratio(state, "raw_echo", "program");
}
BENCHMARK(BM_RoundTrips)->Arg(1)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Claims one of the recipient's keys, makes an outbound session and sends
// `count` Olm messages in requests of ENVELOPES_PER_SEND.
asio::awaitable<bool> send_encrypted(Client& from, Me to, testserver::DeviceInfo device, int count) {
  proto::Request claim = proto::request::ClaimKey{to.device_id};
  auto claimed = co_await request(from, std::move(claim));
  if (!claimed) co_return false;
  const auto key = std::get<proto::response::ClaimedKey>(*claimed).key;
  if (!key) co_return false;
  for (int sent = 0; sent < count; sent += ENVELOPES_PER_SEND) {
    proto::request::Send send;
    send.to_user = to.user_id;
    {
      auto e2ee = co_await from.e2ee.lock();
      auto& state = **e2ee;
      if (sent == 0 && !state.add_outbound_session(device.identity_key, device.signing_key, *key)) co_return false;
      for (int i = 0; i < ENVELOPES_PER_SEND; ++i) {
        const std::string text = "ileti " + std::to_string(sent + i);
        auto ct = state.encrypt(device.identity_key, store::as_bytes(text));
        if (!ct) co_return false;
        proto::OutEnvelope out;
        out.to_device = to.device_id;
        out.ciphertext = std::move(*ct);
        send.envelopes.push_back(std::move(out));
      }
    }
    proto::Request req = std::move(send);
    if (!co_await request(from, std::move(req))) co_return false;
  }
  co_return true;
}

// From an account that is signed in with 10,000 envelopes waiting until each
// one is decrypted, its sessions saved, and its acknowledgement has reached
// the server, or was dropped because 512 frames already waited for the writer
// (the queue's rule).
void BM_QueuedEnvelopesDecryptedAndAcked(benchmark::State& state) {
  World world;
  auto sender = world.open_online("sender");
  int round = 0;
  std::size_t acked = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string profile = "r" + std::to_string(round++);
    const Me me = world.registered(profile);
    const auto device = *world.server().device(me.device_id);
    if (!asio::co_spawn(sender->strand, send_encrypted(*sender, me, device, QUEUED_ENVELOPES), asio::use_future).get())
      state.SkipWithError("send failed");
    const std::size_t acks_before = world.server().received("ack");
    std::shared_ptr<GatedHandler> handler;
    auto client = world.open_as(
        profile,
        [&](const std::shared_ptr<Devices>& devices) {
          handler = std::make_shared<GatedHandler>(devices, QUEUED_ENVELOPES);
          return handler;
        },
        me);
    state.ResumeTiming();

    handler->open();
    if (!handler->wait_done()) state.SkipWithError("an envelope was not decrypted");
    // The request waits in the writer's queue behind every acknowledgement,
    // and the server answers in order: once it is back, they were all read.
    if (!asio::co_spawn(client->strand, ask(*client), asio::use_future).get()) state.SkipWithError("request failed");

    state.PauseTiming();
    acked += world.server().received("ack") - acks_before;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * QUEUED_ENVELOPES);
  state.counters["acked"] = benchmark::Counter(static_cast<double>(acked), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_QueuedEnvelopesDecryptedAndAcked)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
