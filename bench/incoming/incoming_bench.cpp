// The catch-up after a time offline: 10,000 texts from one peer wait at the
// loopback wss:// test server for the receiver's device. Every side starts
// from the same Olm account (the receiver's before any envelope), reads the
// same envelope frames from the same server, and ends once the server has
// taken every acknowledgement.
//  - program: the receiver's account opened on its profile as it was before
//    any envelope, until every text is stored and announced. It also keeps
//    the envelopes' ids, the conversation's record and its unread mark.
//  - program_null: the same with a handler that takes every envelope and
//    does nothing: frames, queue and acknowledgements alone.
//  - raw_batch: a bare Beast client signed in as the same device; per
//    envelope it parses the frame, decrypts, reads the payload, seals the
//    message and inserts its row with a prepared statement; per 256 (and at
//    the end) it writes the sender's session row (and the account once a
//    one-time key was used), commits and sends one acknowledgement.
//  - raw_each: the same with the session row and a commit per message.
//  - raw_frames: parsing and acknowledging in 256s only, the pair of program_null.
// The sides run in turn for 5 rounds; medians, and each raw side's over the program's.
#include "apps/desktop/client/account/open_account.h"
#include "apps/desktop/client/session/envelope_handler.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/store/chat_message.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/memory_credential_store.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/open_store.h"
#include "apps/desktop/store/record_names.h"
#include "apps/desktop/store/secret.h"
#include "bench/support/counting_events.h"
#include "bench/support/interleaved.h"
#include "bench/support/raw_wss.h"
#include "e2ee/e2ee_state.h"
#include "proto/client_msg.h"
#include "proto/payload.h"
#include "proto/server_msg.h"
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
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lumbrio::client {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;

constexpr int ENVELOPES = 10'000;
constexpr int ENVELOPES_PER_SEND = 250;
constexpr int RAW_BATCH = 256;
constexpr int ROUNDS = 5;

[[noreturn]] void give_up(const char* what) {
  std::fprintf(stderr, "bench_incoming: %s\n", what);
  std::abort();
}

using bench::CountingEvents;

// Takes every envelope and does nothing with it.
class NullHandler final : public EnvelopeHandler {
 public:
  asio::awaitable<EnvelopeOutcome> handle_envelope(Client&, const proto::InEnvelope&) override {
    taken.add();
    co_return EnvelopeOutcome::handled();
  }
  bench::Count taken;
};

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

const std::string REQUEST_FRAME = R"({"t":"req","id":1,"req":{"op":"set_active","active":true}})";

// The test server, a sender online, the receiver registered with a copy of
// its profile and Olm account as they are before any envelope, and the
// ciphertexts, sent again before every side's run.
class World {
 public:
  World() {
    spdlog::set_level(spdlog::level::err);  // the session logs every sign-in; keep the figures readable
    server_.start();
    sender_me_ = registered("sender");
    sender_ = open("sender", std::make_shared<CountingEvents>(), {});
    receiver_ = registered("receiver");
    fs::copy(dir_.path() / "receiver", dir_.path() / "receiver.before", fs::copy_options::recursive);
    keep_receiver_account();
    sender_identity_ = server_.device(sender_me_.device_id)->identity_key;
    if (!asio::co_spawn(sender_->client->strand, encrypt_all(), asio::use_future).get()) give_up("encrypting");
  }
  ~World() {
    sender_->client->stop();
    server_.stop();
    tasks_.stop();
    tasks_.join();
    blocking_.join();
  }

  // The ciphertexts wait at the server for the receiver's device again.
  void send_again() {
    if (!asio::co_spawn(sender_->client->strand, send_all(), asio::use_future).get()) give_up("sending");
    if (waiting() != ENVELOPES) give_up("not all waiting");
  }

  // The receiver's account opened on its profile as it was before any
  // envelope, until every envelope is taken and acknowledged; `null`: with a
  // handler that does nothing. Preparing and closing stay outside the time.
  void program_round(bench::Interleaved& rounds, const std::string& side, bool null) {
    send_again();
    fs::remove_all(dir_.path() / "receiver");
    fs::copy(dir_.path() / "receiver.before", dir_.path() / "receiver", fs::copy_options::recursive);
    auto counting = std::make_shared<CountingEvents>();
    std::shared_ptr<NullHandler> handler;
    MakeEnvelopeHandler make;
    if (null) {
      handler = std::make_shared<NullHandler>();
      make = [&](const std::shared_ptr<Devices>&) { return handler; };
    }
    std::shared_ptr<Account> account;
    rounds.time(side, [&] {
      account = open("receiver", counting, make);
      (null ? handler->taken : counting->messages).wait_for(ENVELOPES);
      all_acknowledged();
    });
    close(std::move(account));
  }

  // `every`: messages per session row and commit; 0 reads and acknowledges only.
  void raw_round(bench::Interleaved& rounds, const std::string& side, int every) {
    send_again();
    const std::string profile = "raw" + std::to_string(raw_profiles_++);
    if (!store::open_profile_store(dir_.path() / profile, profile, credentials_)) give_up("raw store");
    rounds.time(side, [&] { raw_loop(profile, every); });
  }

 private:
  std::size_t waiting() const { return server_.stored_envelopes(receiver_.device_id).size(); }

  e2ee::E2eeState receiver_state() const {
    auto state = e2ee::restore_e2ee_state(receiver_pickle_, {}, e2ee::PickleKey(receiver_pickle_key_));
    if (!state) give_up("restoring the receiver");
    return std::move(*state);
  }

  void raw_loop(const std::string& profile, int every) {
    auto opened = store::open_profile_store(dir_.path() / profile, profile, credentials_);
    if (!opened) give_up("raw store");
    store::Store& st = *opened->store;
    auto olm = receiver_state();
    auto locked = st.lock();
    sqlite3* db = locked.conn().get();
    Prepared insert(db, "INSERT OR IGNORE INTO messages (id, conv, ts, data, expires, ch) VALUES (?, ?, ?, ?, NULL, NULL)");
    Prepared session(db, "INSERT OR REPLACE INTO sessions (tag, peer, blob) VALUES (?, ?, ?)");
    Prepared begin(db, "BEGIN");
    Prepared commit(db, "COMMIT");
    const std::string tag = store::record_tag(st.tag_key(), store::names::session_tag(sender_identity_));
    const auto peer = store::seal_record(st.data_key(), store::names::session_peer_data(tag),
                                         store::as_bytes(sender_identity_), st.random());

    bench::RawWss raw(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), server_.port()));
    raw.sign_in(receiver_.device_id, [&](const std::string& text) { return olm.olm_account().sign(text); });
    bool account_changed = false;
    std::vector<std::string> unacked;
    int in_batch = 0;
    auto end_batch = [&] {
      if (every > 0) {
        auto blob = e2ee::pickle_sessions(olm, sender_identity_, st.pickle_key().bytes());
        if (!session.text(1, tag).blob(2, peer).text(3, *blob).run()) give_up("session");
        if (account_changed) {
          if (!store::kv_set_account(st, e2ee::pickle_account(olm.olm_account(), st.pickle_key().bytes())))
            give_up("account");
          account_changed = false;
        }
        if (!commit.run()) give_up("commit");
      }
      in_batch = 0;
    };
    for (int taken = 0; taken < ENVELOPES;) {
      auto msg = proto::server_msg::deserialize(raw.read());
      if (!msg) give_up("frame");
      auto* frame = std::get_if<proto::server_msg::Envelope>(&*msg);
      if (!frame) continue;
      const auto& envelope = frame->envelope;
      ++taken;
      unacked.push_back(envelope.id);
      if (every > 0) {
        if (in_batch == 0 && !begin.run()) give_up("begin");
        auto plain = olm.decrypt(sender_identity_, envelope.ciphertext);
        if (!plain) give_up("decrypt");
        account_changed = account_changed || plain->account_changed;
        auto payload = proto::json::from_json<proto::Payload>(plain->plaintext.view());
        if (!payload || !std::holds_alternative<proto::payload::Text>(*payload)) give_up("payload");
        auto& text = std::get<proto::payload::Text>(*payload);
        store::ChatMessage m;
        m.id = std::move(text.id);
        m.conv = envelope.from_user;
        m.body = std::move(text.body);
        m.ts = envelope.ts;
        m.status = "received";
        auto sealed = store::seal_message_record(st, store::names::message_data(m.id), m);
        if (!sealed) give_up("seal");
        const std::string conv = store::conversation_tag(st, m.conv);
        if (!insert.text(1, m.id).text(2, conv).number(3, m.ts).blob(4, *sealed).run()) give_up("insert");
      }
      if (++in_batch == every) end_batch();
      if (unacked.size() == RAW_BATCH || taken == ENVELOPES) {
        if (in_batch > 0) end_batch();
        raw.write(proto::client_msg::serialize(proto::client_msg::Ack{std::exchange(unacked, {})}));
      }
    }
    all_acknowledged();
  }
  void all_acknowledged() {
    if (!server_.wait_until([&] { return waiting() == 0; }, std::chrono::seconds(30))) give_up("acknowledgements missing");
  }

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
  std::shared_ptr<Account> open(const std::string& profile, std::shared_ptr<EventSink> events,
                                MakeEnvelopeHandler make) {
    ClientEnv env{.runtime = tasks_.get_executor(), .blocking = blocking_, .app_handle = std::move(events)};
    auto account = open_account(std::move(env), dir_.path() / profile, profile, credentials_, std::move(make));
    if (!account) give_up("open");
    while (!is_online(*(*account)->client)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    return *account;
  }
  void close(std::shared_ptr<Account> account) {
    account->client->stop();
    asio::co_spawn(tasks_, account->client->stopped(), asio::use_future).get();
  }
  // Texts to the receiver over one outbound session.
  asio::awaitable<bool> encrypt_all() {
    Client& from = *sender_->client;
    const auto device = *server_.device(receiver_.device_id);
    proto::Request claim = proto::request::ClaimKey{receiver_.device_id};
    auto claimed = co_await request(from, std::move(claim));
    if (!claimed) co_return false;
    const auto key = std::get<proto::response::ClaimedKey>(*claimed).key;
    if (!key) co_return false;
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
    co_return true;
  }
  // The ciphertexts in requests of ENVELOPES_PER_SEND.
  asio::awaitable<bool> send_all() {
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
      if (!co_await request(*sender_->client, std::move(req))) co_return false;
    }
    co_return true;
  }

  store::testing::TempDir dir_;
  store::MemoryCredentialStore credentials_;
  asio::thread_pool tasks_{2};
  asio::thread_pool blocking_{1};
  testserver::TestServer server_;
  Me sender_me_;
  Me receiver_;
  std::shared_ptr<Account> sender_;
  std::string receiver_pickle_;
  std::array<std::uint8_t, 32> receiver_pickle_key_{};
  std::string sender_identity_;
  std::vector<proto::Ciphertext> ciphertexts_;
  int raw_profiles_ = 0;
};

void BM_CatchUp(benchmark::State& state) {
  World w;
  bench::Interleaved rounds;
  for (auto _ : state) {
    for (int round = 0; round < ROUNDS; ++round) {
      if (bench::side_wanted("program")) w.program_round(rounds, "program", false);
      if (bench::side_wanted("raw_batch")) w.raw_round(rounds, "raw_batch", RAW_BATCH);
      if (bench::side_wanted("program_null")) w.program_round(rounds, "program_null", true);
      if (bench::side_wanted("raw_frames")) w.raw_round(rounds, "raw_frames", 0);
      if (bench::side_wanted("raw_each")) w.raw_round(rounds, "raw_each", 1);
    }
  }
  rounds.report_medians(state);
  rounds.report_ratio(state, "raw_batch", "program");
  rounds.report_ratio(state, "raw_each", "program");
  rounds.report_ratio(state, "raw_frames", "program_null");
}
BENCHMARK(BM_CatchUp)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace lumbrio::client
