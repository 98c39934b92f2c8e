// The catch-up after a time offline: 10,000 texts from one peer wait at the
// test server; timed from the receiver's open (its connect) until every one
// is stored and announced and its acknowledgement has reached the server.
// Beside it, two raw loops over the same ciphertexts, decrypted from a copy
// of the receiver's Olm account and written with the store's sealing and one
// prepared INSERT per message plus the session row: one commit per message,
// and one per batch of 256. They bound what the account's path could reach.
#include "apps/desktop/client/account/open_account.h"
#include "apps/desktop/client/session/envelope_queue.h"
#include "apps/desktop/client/session/event_sink.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/store/chat_message.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/memory_credential_store.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/open_store.h"
#include "apps/desktop/store/record_names.h"
#include "apps/desktop/store/secret.h"
#include "e2ee/e2ee_state.h"
#include "proto/payload.h"
#include "tests/server/test_server.h"
#include "tests/support/registered_profile.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lumbrio::client {
namespace {

namespace asio = boost::asio;

constexpr int ENVELOPES = 10'000;
constexpr int ENVELOPES_PER_SEND = 250;
constexpr int RAW_BATCH = 256;

[[noreturn]] void give_up(const char* what) {
  std::fprintf(stderr, "bench_incoming: %s\n", what);
  std::abort();
}

// Counts the "message" events of the accounts it serves.
class CountingEvents final : public EventSink {
 public:
  void emit(std::string_view event, std::optional<std::string_view>) override {
    if (event == events::MESSAGE) ++messages;
  }
  std::atomic<int> messages{0};
};

// A running program with a test server, a sender online and a receiver that
// is registered and has the ciphertexts waiting for it.
class World {
 public:
  World() {
    spdlog::set_level(spdlog::level::err);  // the session logs every sign-in; keep the figures readable
    server_.start();
    sender_me_ = registered("sender");
    sender_ = open("sender", std::make_shared<CountingEvents>());
    receiver_ = registered("receiver");
    keep_receiver_account();
    sender_identity_ = server_.device(sender_me_.device_id)->identity_key;
    if (!asio::co_spawn(sender_->strand, encrypt_all(), asio::use_future).get()) give_up("sending");
  }
  ~World() {
    for (auto& a : accounts_) a->client->stop();
    server_.stop();
    tasks_.stop();
    tasks_.join();
    blocking_.join();
    accounts_.clear();
  }

  // Opens the receiver and waits until every envelope is stored and acknowledged.
  bool catch_up() {
    auto counting = std::make_shared<CountingEvents>();
    auto client = open("receiver", counting);
    while (counting->messages.load() < ENVELOPES) std::this_thread::sleep_for(std::chrono::microseconds(200));
    // The request waits in the writer's queue behind every acknowledgement,
    // and the server answers in order: once it is back, they were all read.
    return asio::co_spawn(client->strand, set_active(*client), asio::use_future).get();
  }
  std::size_t waiting() const { return server_.stored_envelopes(receiver_.device_id).size(); }
  std::size_t ack_frames() const { return server_.received("ack"); }

  const std::vector<proto::Ciphertext>& ciphertexts() const { return ciphertexts_; }
  const std::string& sender_identity() const { return sender_identity_; }
  const std::string& sender_user() const { return sender_me_.user_id; }
  e2ee::E2eeState receiver_state() const {
    auto state = e2ee::restore_e2ee_state(receiver_pickle_, {}, e2ee::PickleKey(receiver_pickle_key_));
    if (!state) give_up("restoring the receiver");
    return std::move(*state);
  }
  store::testing::TempDir& dir() { return dir_; }
  store::MemoryCredentialStore& credentials() { return credentials_; }

 private:
  // A copy of the receiver's Olm account as it is before any envelope: the raw loops start from it.
  void keep_receiver_account() {
    auto opened = store::open_profile_store(dir_.path() / "receiver", "receiver", credentials_);
    if (!opened) give_up("receiver store");
    auto pickle = store::kv_get_string(*opened->store, store::kv_keys::ACCOUNT);
    if (!pickle || !*pickle) give_up("receiver account");
    receiver_pickle_ = std::move(**pickle);
    const auto key = opened->store->pickle_key().bytes();
    std::copy(key.begin(), key.end(), receiver_pickle_key_.begin());
  }
  Me registered(const std::string& profile) {
    auto opened = store::open_profile_store(dir_.path() / profile, profile, credentials_);
    if (!opened) give_up("store");
    auto me = testing::register_profile(server_, *opened->store);
    if (!me) give_up("registration");
    return *me;
  }
  std::shared_ptr<Client> open(const std::string& profile, std::shared_ptr<EventSink> events) {
    ClientEnv env{.runtime = tasks_.get_executor(), .blocking = blocking_, .app_handle = std::move(events)};
    auto account = open_account(std::move(env), dir_.path() / profile, profile, credentials_);
    if (!account) give_up("open");
    accounts_.push_back(*account);
    auto client = (*account)->client;
    while (!is_online(*client)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return client;
  }
  static asio::awaitable<bool> set_active(Client& client) {
    proto::Request req = proto::request::SetActive{true};
    co_return static_cast<bool>(co_await request(client, std::move(req)));
  }
  // Texts to the receiver over one outbound session, kept and sent in requests of ENVELOPES_PER_SEND.
  asio::awaitable<bool> encrypt_all() {
    Client& from = *sender_;
    const auto device = *server_.device(receiver_.device_id);
    proto::Request claim = proto::request::ClaimKey{receiver_.device_id};
    auto claimed = co_await request(from, std::move(claim));
    if (!claimed) co_return false;
    const auto key = std::get<proto::response::ClaimedKey>(*claimed).key;
    if (!key) co_return false;
    {
      auto e2ee = co_await from.e2ee.lock();
      auto& state = **e2ee;
      if (!state.add_outbound_session(device.identity_key, device.signing_key, *key)) co_return false;
      for (int i = 0; i < ENVELOPES; ++i) {
        proto::payload::Text text;
        text.id = "m" + std::to_string(i);
        text.to = receiver_.user_id;
        text.body = "ileti " + std::to_string(i);
        const std::string plain = proto::json::to_json(proto::Payload(std::move(text)));
        auto ct = state.encrypt(device.identity_key, store::as_bytes(plain));
        if (!ct) co_return false;
        ciphertexts_.push_back(std::move(*ct));
      }
    }
    for (int sent = 0; sent < ENVELOPES; sent += ENVELOPES_PER_SEND) {
      proto::request::Send send;
      send.to_user = receiver_.user_id;
      for (int i = sent; i < sent + ENVELOPES_PER_SEND; ++i) {
        proto::OutEnvelope out;
        out.to_device = receiver_.device_id;
        out.ciphertext = ciphertexts_[static_cast<std::size_t>(i)];
        send.envelopes.push_back(std::move(out));
      }
      proto::Request req = std::move(send);
      if (!co_await request(from, std::move(req))) co_return false;
    }
    co_return true;
  }

  store::testing::TempDir dir_;
  store::MemoryCredentialStore credentials_;
  std::vector<std::shared_ptr<Account>> accounts_;
  asio::thread_pool tasks_{2};
  asio::thread_pool blocking_{1};
  testserver::TestServer server_;
  Me sender_me_;
  Me receiver_;
  std::shared_ptr<Client> sender_;
  std::string receiver_pickle_;
  std::array<std::uint8_t, 32> receiver_pickle_key_{};
  std::string sender_identity_;
  std::vector<proto::Ciphertext> ciphertexts_;
};

World& world() {
  static World w;
  return w;
}

void BM_CatchUpStoredAndAcked(benchmark::State& state) {
  World& w = world();
  const std::size_t acks_before = w.ack_frames();
  for (auto _ : state) {
    if (!w.catch_up()) state.SkipWithError("request failed");
  }
  state.counters["left_at_server"] = static_cast<double>(w.waiting());
  state.counters["ack_frames"] = static_cast<double>(w.ack_frames() - acks_before);
  state.SetItemsProcessed(state.iterations() * ENVELOPES);
}
BENCHMARK(BM_CatchUpStoredAndAcked)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A prepared statement stepped once per use.
class Prepared {
 public:
  Prepared(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) give_up(sqlite3_errmsg(db));
  }
  ~Prepared() { sqlite3_finalize(stmt_); }
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
  Prepared& text(int i, std::string_view v) {
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Prepared& blob(int i, std::span<const std::uint8_t> v) {
    sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Prepared& number(int i, std::int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  bool run() {
    const int rc = sqlite3_step(stmt_);
    sqlite3_reset(stmt_);
    return rc == SQLITE_DONE;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Decrypt, seal, insert and save the session for every ciphertext, with a
// commit after every `batch` messages.
void raw_loop(benchmark::State& state, int batch) {
  World& w = world();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string profile = "raw" + std::to_string(batch) + "-" + std::to_string(round++);
    auto opened = store::open_profile_store(w.dir().path() / profile, profile, w.credentials());
    if (!opened) give_up("raw store");
    store::Store& st = *opened->store;
    auto olm = w.receiver_state();
    auto locked = st.lock();
    sqlite3* db = locked.conn().get();
    Prepared insert(db, "INSERT OR IGNORE INTO messages (id, conv, ts, data, expires, ch) VALUES (?, ?, ?, ?, NULL, NULL)");
    Prepared session(db, "INSERT OR REPLACE INTO sessions (tag, peer, blob) VALUES (?, ?, ?)");
    Prepared begin(db, "BEGIN");
    Prepared commit(db, "COMMIT");
    const std::string conv = store::conversation_tag(st, w.sender_user());
    const std::string tag = store::record_tag(st.tag_key(), store::names::session_tag(w.sender_identity()));
    const auto peer = store::seal_record(st.data_key(), store::names::session_peer_data(tag),
                                         store::as_bytes(w.sender_identity()), st.random());
    state.ResumeTiming();

    int in_batch = 0;
    std::int64_t ts = 1;
    for (const auto& ct : w.ciphertexts()) {
      if (in_batch == 0 && !begin.run()) give_up("begin");
      auto plain = olm.decrypt(w.sender_identity(), ct);
      if (!plain) give_up("decrypt");
      store::ChatMessage m;
      m.id = "m" + std::to_string(ts);
      m.conv = w.sender_user();
      m.body = std::string(plain->plaintext.view());
      m.ts = ts++;
      auto sealed = store::seal_message_record(st, store::names::message_data(m.id), m);
      if (!sealed) give_up("seal");
      auto blob = e2ee::pickle_sessions(olm, w.sender_identity(), st.pickle_key().bytes());
      if (!insert.text(1, m.id).text(2, conv).number(3, m.ts).blob(4, *sealed).run()) give_up("insert");
      if (!session.text(1, tag).blob(2, peer).text(3, *blob).run()) give_up("session");
      if (++in_batch == batch) {
        if (!commit.run()) give_up("commit");
        in_batch = 0;
      }
    }
    if (in_batch > 0 && !commit.run()) give_up("commit");
  }
  state.SetItemsProcessed(state.iterations() * ENVELOPES);
}

void BM_RawOneCommitPerMessage(benchmark::State& state) { raw_loop(state, 1); }
void BM_RawOneCommitPerBatch(benchmark::State& state) { raw_loop(state, RAW_BATCH); }
BENCHMARK(BM_RawOneCommitPerMessage)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RawOneCommitPerBatch)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace lumbrio::client
