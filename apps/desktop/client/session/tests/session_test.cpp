// The server session against the loopback server over real sockets: sign-in
// and its refusals, back-off, requests and their failure texts, idle loss,
// the status events and the on-connect work. The main cases run with absent
// optional members left out and written as null.
#include "tests/support/client_fixture.h"

#include "apps/desktop/client/session/conn_status.h"
#include "apps/desktop/client/session/connection.h"
#include "apps/desktop/client/session/connection_task.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/me_json.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/store/kv.h"

#include <algorithm>
#include <future>

namespace lumbrio::client::testing {
namespace {

namespace asio = boost::asio;
namespace rq = proto::request;

class SessionTest : public ServerTest {};

// The size is copied out inside with(), so no reference to the table of waiting requests is used
// outside it.
std::size_t waiting_requests(const Client& client) {
  return client.pending_requests.with([](const PendingRequests& p) { return p.waiting.size(); });
}

// Runs each TEST_P of this suite twice, once for each value; absent_member_name supplies the
// suffix that tells the two apart in the test names.
INSTANTIATE_TEST_SUITE_P(AbsentMembers, SessionTest, ::testing::Values(false, true), absent_member_name);

TEST_P(SessionTest, SignsInAndGoesOnline) {
  Me me;
  auto client = online("a", &me);
  EXPECT_TRUE(is_online(*client));
  // Signing in takes two messages, the login and then the proof in reply to the server's
  // challenge, and each must be sent exactly once.
  EXPECT_EQ(server_.received("login"), 1u);
  EXPECT_EQ(server_.received("prove"), 1u);
  EXPECT_TRUE(server_.device(me.device_id)->online);
  const auto events = events_->log.entries();
  // At least two, because later events may already be in the log; what matters is that the first
  // two are these, in this order.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0], (Event{"conn", "\"connecting\""}));
  EXPECT_EQ(events[1], (Event{"conn", "\"online\""}));
  EXPECT_TRUE(server_.protocol_errors().empty());
}

TEST_P(SessionTest, HandedOverConnectionGoesOnlineWithoutAnotherSignIn) {
  // What a registration leaves behind: identity and Olm state of a client
  // opened unregistered, and a connection the server has accepted.
  auto client = open("new");
  auto account = e2ee::Account::create();
  const auto device = server_.register_device(account.identity_key(), account.signing_key());
  // The client was opened without an identity, so it starts no session that could compete with the
  // connection handed over below.
  client->me.with([&](auto& me) { me = Me{device.user_id, device.device_id, server_.address()}; });
  // The account is a parameter, not a capture: parameters are moved into the coroutine's own
  // frame, while captures would stay in the temporary lambda. The Olm state sits behind a lock
  // that has to be awaited, hence a coroutine at all.
  run(*client, [](Client& c, e2ee::Account a) -> asio::awaitable<void> {
    auto e2ee = co_await c.e2ee.lock();
    e2ee->emplace(std::move(a));
  }(*client, std::move(account)));
  // Takes shared ownership because the connection task it spawns goes on after this coroutine has
  // returned. An empty string means success, which lets the caller print the reason otherwise.
  const std::string failed = run(*client, [](std::shared_ptr<Client> c) -> asio::awaitable<std::string> {
    auto signed_in = co_await connect_and_sign_in(*c);
    if (!signed_in) co_return signed_in.error().text();
    // The device was registered with its identity and signing keys alone, so the server must
    // report no one-time keys left.
    if (signed_in->one_time_keys_remaining != 0) co_return "unexpected key count";
    spawn(*c, run_connection(c, std::move(*signed_in)));
    co_return "";
  }(client));
  ASSERT_EQ(failed, "");
  ASSERT_TRUE(wait_conn(*events_, conn_status::ONLINE));
  // "online" comes first, without a "connecting" before it, since the connection was already
  // accepted when the task got it.
  EXPECT_EQ(events_->log.entries().front(), (Event{"conn", "\"online\""}));
  // The one login is that of connect_and_sign_in() above; run_connection() must not add another.
  EXPECT_EQ(server_.received("login"), 1u);
  // The on-connect work got the handed-over count: none left, so 50 go up.
  EXPECT_TRUE(server_.wait_until([&] { return server_.device(device.device_id)->one_time_keys.size() == 50; }));
}

TEST_P(SessionTest, FailedRoundsAreLoggedWithTheirReason) {
  struct Row {
    const char* proves;
    // Runs before the client is opened, to write its store and script the server. `after_open` is
    // for steps that need the client running and is null where there are none.
    std::function<void(SessionTest&, const std::string&)> prepare;
    std::function<void(SessionTest&)> after_open;
    std::string logged;
  };
  const Row rows[] = {
      {"a device the server does not know is refused at the challenge",
       [](SessionTest& t, const std::string& p) {
         t.write_identity(p, Me{"u", "no-such-device", t.server_.address()}, e2ee::Account::create());
       },
       nullptr, "bağlantı hatası: giriş reddedildi: unknown device"},
      {"a wrong signing key is refused at ready",
       [](SessionTest& t, const std::string& p) {
         // The device is known to the server, but the new account has other keys than the
         // registered ones, so the login is accepted and the proof fails.
         const Me me = t.register_at(t.server_, p);
         t.write_identity(p, me, e2ee::Account::create());
       },
       nullptr, "bağlantı hatası: giriş reddedildi: bad signature"},
      {"without an Olm account the device cannot prove itself",
       [](SessionTest& t, const std::string& p) {
         // Registers under another profile name, so that this one gets the identity record and
         // nothing else: the server knows the device, but the client has no keys to sign with.
         const Me me = t.register_at(t.server_, p + "-keys");
         ASSERT_TRUE(store::kv_put(*t.raw_store(p), store::kv_keys::ME, me));
       },
       nullptr, "bağlantı hatası: anahtar yok"},
      {"a server that stays silent fails the round after 15 s",
       [](SessionTest& t, const std::string& p) {
         t.register_at(t.server_, p);
         t.server_.set_silent(true);
       },
       [](SessionTest& t) {
         // The clock may move only once the handshake's time limit is being waited for; advanced
         // earlier, the limit would be counted from the later time and not run out.
         ASSERT_TRUE(wait_sleeping(*t.clock_, t.timings_.handshake_frame));
         t.clock_->advance(t.timings_.handshake_frame);
       },
       "bağlantı hatası: sunucu yanıt vermedi"},
      {"a response before ready fails the round",
       [](SessionTest& t, const std::string& p) {
         t.register_at(t.server_, p);
         t.server_.set_before_ready(R"({"t":"res","id":1,"ok":{"op":"ok"}})");
       },
       nullptr, "bağlantı hatası: " + std::string(UNEXPECTED_TEXT)},
      {"an envelope before ready fails the round",
       [](SessionTest& t, const std::string& p) {
         t.register_at(t.server_, p);
         t.server_.set_before_ready(
             R"({"t":"envelope","envelope":{"id":"e","from_user":"u","from_device":"d","ciphertext":{"kind":0,"body":"b"},"ts":1}})");
       },
       nullptr, "bağlantı hatası: " + std::string(UNEXPECTED_TEXT)},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.proves);
    // Each row gets a profile of its own, p0, p1 and so on, so no store carries over from the row
    // before.
    const std::string profile = "p" + std::to_string(n++);
    row.prepare(*this, profile);
    auto client = open(profile);
    if (row.after_open) row.after_open(*this);
    EXPECT_TRUE(logs_.wait_for(row.logged)) << row.logged;
    // Undoes what the row scripted, so that the next one starts with a server that answers
    // normally.
    server_.set_silent(false);
    server_.set_before_ready(std::nullopt);
  }
}

TEST_P(SessionTest, BackoffDoublesToThirtySecondsAndStartsOverAfterASession) {
  write_identity("refused", Me{"u", "no-such-device", server_.address()}, e2ee::Account::create());
  auto refused = open("refused");
  // The number of refusals expected in the log so far. Seven delays follow the first refusal, so
  // the last wait is for the eighth. Doubling 16 s would give 32 s, which is cut to 30 s, and the
  // second 30 s shows that it stays there.
  std::size_t rounds = 1;
  for (auto delay : {1s, 2s, 4s, 8s, 16s, 30s, 30s}) {
    ASSERT_TRUE(logs_.wait_for("giriş reddedildi", rounds));
    // Waits for the client to sleep for exactly the step expected, then moves the clock by the
    // same amount, so a wrong delay fails here rather than later.
    ASSERT_TRUE(wait_sleeping(*clock_, delay)) << delay.count();
    clock_->advance(delay);
    ++rounds;
  }
  EXPECT_TRUE(logs_.wait_for("giriş reddedildi", rounds));

  // Every session resets the delay: the first after a loss is 1 s again.
  auto client = online("a");
  // Two losses are needed: without the reset, the second would be followed by a delay of 2 s.
  for (int loss = 0; loss < 2; ++loss) {
    server_.drop_connections();
    reconnect();
  }
}

TEST_P(SessionTest, RequestsAreNumberedAcrossSessions) {
  Me me;
  auto client = online("a", &me);
  auto answer = ask_now(*client, rq::GetDevices{me.user_id});
  ASSERT_TRUE(answer) << answer.error().text();
  const auto* devices = std::get_if<proto::response::Devices>(&*answer);
  ASSERT_NE(devices, nullptr);
  ASSERT_EQ(devices->devices.size(), 1u);
  EXPECT_EQ(devices->devices[0].device_id, me.device_id);
  // Numbering starts at 1, so 2 means that the request above took the first id and nothing else
  // has taken one.
  EXPECT_EQ(client->next_request_id.load(), 2u);

  server_.drop_connections();
  reconnect();
  ASSERT_TRUE(ask_now(*client, rq::GetDevices{me.user_id}));
  // The count goes on to 3 instead of returning to 2: it belongs to the Client and outlives the
  // session, so a new session does not reuse an id.
  EXPECT_EQ(client->next_request_id.load(), 3u);
  EXPECT_TRUE(server_.protocol_errors().empty());
}

TEST_P(SessionTest, OfflineRequestFailsAtOnceWithoutAnId) {
  // A profile without an account has no session to send on. The untouched counter below shows that
  // this is found out before an id is taken.
  auto client = open("unregistered");
  auto answer = ask_now(*client, rq::GetDevices{"u"});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().text(), OFFLINE_TEXT);
  EXPECT_EQ(client->next_request_id.load(), 1u);
}

TEST_P(SessionTest, RequestFailuresCarryTheirTexts) {
  Me me;
  auto client = online("a", &me);
  struct Row {
    const char* proves;
    testserver::RequestFault fault;
    std::string text;
  };
  // The lost connection comes last because it ends the session that the other two rows still need.
  const Row rows[] = {
      {"an answer without ok and err", testserver::RequestFault::empty_res, std::string(EMPTY_ANSWER_TEXT)},
      {"no answer within the time limit", testserver::RequestFault::silent, std::string(NO_ANSWER_TEXT)},
      {"the connection lost while waiting", testserver::RequestFault::drop_connection,
       std::string(CONNECTION_LOST_TEXT)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.proves);
    server_.set_request_fault("get_devices", row.fault);
    // Started without waiting for the answer, since in the silent case the test itself has to move
    // the clock while the request is pending.
    auto pending = start(*client, ask(*client, rq::GetDevices{me.user_id}));
    if (row.fault == testserver::RequestFault::silent) {
      // The request must be in the table before the clock moves. Otherwise its time limit could
      // begin after the advance and the get() below would wait for good.
      ASSERT_TRUE(eventually([&] { return waiting_requests(*client) == 1; }));
      clock_->advance(timings_.request);
    }
    auto answer = pending.get();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().text(), row.text);
    // However the request ended, its entry must be gone, or a long-lived client would collect dead
    // ones.
    EXPECT_EQ(waiting_requests(*client), 0u);
  }
  server_.set_request_fault("get_devices", testserver::RequestFault::none);
  // The last row took the connection down, and the next request needs a session to reach the
  // server.
  reconnect();

  // The server's own error text comes through unchanged.
  auto refused = ask_now(*client, rq::Unpark{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "nothing parked");
}

TEST_P(SessionTest, EachRequestFailsAtItsOwnDeadline) {
  Me me;
  auto client = online("a", &me);
  server_.set_request_fault("get_devices", testserver::RequestFault::silent);
  auto first = start(*client, ask(*client, rq::GetDevices{me.user_id}));
  ASSERT_TRUE(eventually([&] { return waiting_requests(*client) == 1; }));
  // With a time limit T, the first request is due at T and the second, begun at T/2, at 1.5 T.
  // Each half step of the clock below may therefore end one request at most.
  clock_->advance(timings_.request / 2);
  auto second = start(*client, ask(*client, rq::GetDevices{me.user_id}));
  ASSERT_TRUE(eventually([&] { return waiting_requests(*client) == 2; }));

  clock_->advance(timings_.request / 2);
  auto answer = first.get();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().text(), NO_ANSWER_TEXT);
  EXPECT_EQ(waiting_requests(*client), 1u);  // the second still has half its time

  // The client must be sleeping for the remaining half before the clock moves again.
  ASSERT_TRUE(wait_sleeping(*clock_, timings_.request / 2));
  clock_->advance(timings_.request / 2);
  // A bounded wait: if the deadline is missed, the test fails instead of hanging in get().
  ASSERT_EQ(second.wait_for(PATIENCE), std::future_status::ready);
  answer = second.get();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().text(), NO_ANSWER_TEXT);
  EXPECT_EQ(waiting_requests(*client), 0u);
}

TEST_P(SessionTest, LossCompletesEveryWaitingRequestAtOnce) {
  Me me;
  auto client = online("a", &me);
  server_.set_request_fault("get_devices", testserver::RequestFault::silent);
  std::vector<std::future<Result<proto::Response>>> waiting;
  for (int i = 0; i < 3; ++i) waiting.push_back(start(*client, ask(*client, rq::GetDevices{me.user_id})));
  // Waits for the arrival at the server, so that all three are truly under way; one not yet sent
  // could fail as offline and carry a different text.
  ASSERT_TRUE(server_.wait_until([&] { return server_.received("get_devices") == 3; }));
  server_.drop_connections();
  // The clock is not moved here, so the answers come from the loss itself and not from a time
  // limit.
  for (auto& w : waiting) {
    auto answer = w.get();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().text(), CONNECTION_LOST_TEXT);
  }
  reconnect();
  // The refusal that belongs to this request shows that the three lost ones leave nothing behind
  // that would disturb the new session.
  auto after = ask_now(*client, rq::Unpark{});
  EXPECT_EQ(after.error().text(), "nothing parked");
}

TEST_P(SessionTest, IdleTimeCountsFromTheLastFrame) {
  // Set before the client is opened, so that no ping and pong exchange can restart the idle time.
  timings_.ping_interval = 1h;  // no pings: only the request's answer arrives
  Me me;
  auto client = online("a", &me);
  ASSERT_TRUE(wait_sleeping(*clock_, timings_.idle));
  clock_->advance(69s);
  ASSERT_TRUE(ask_now(*client, rq::GetDevices{me.user_id}));  // a frame at 69 s
  clock_->advance(2s);
  // At 71 s the first limit of 70 s is past, but the answer at 69 s moved it to 139 s, which
  // leaves 68 s.
  ASSERT_TRUE(wait_sleeping(*clock_, 68s));  // counting again from 69 s
  EXPECT_TRUE(is_online(*client));
  clock_->advance(68s);
  EXPECT_TRUE(wait_conn(*events_, conn_status::CONNECTING, 2));
  // The slot must be empty after the loss, or a request could be queued for a writer that no
  // longer has a connection.
  EXPECT_TRUE(client->writer_slot.with([](auto& slot) { return slot == nullptr; }));
}

TEST_P(SessionTest, UnreadableFrameIsLoggedAndTheSessionStays) {
  Me me;
  auto client = online("a", &me);
  ASSERT_TRUE(server_.push_unreadable_frame(me.device_id));
  EXPECT_TRUE(logs_.wait_for("çözümlenemeyen sunucu mesajı: "));
  // An answer without any reconnect in between proves that the same session is still serving.
  EXPECT_TRUE(ask_now(*client, rq::GetDevices{me.user_id}));
}

TEST_P(SessionTest, BackgroundAccountAnnouncesAccountsInsteadOfConn) {
  auto client = online("a");
  // Switched after the client is online and before the loss, so the entries counted from `before`
  // on are those of an account in the background.
  client->active = false;
  const auto before = events_->log.entries().size();
  server_.drop_connections();
  ASSERT_TRUE(wait_sleeping(*clock_, timings_.backoff_first));
  clock_->advance(timings_.backoff_first);
  // The loss and the return must add three entries, each announced without a payload. Waiting for
  // the length first keeps the indexing below within the log.
  ASSERT_TRUE(events_->log.wait_until([&](auto& all) { return all.size() >= before + 3; }));
  for (std::size_t i = before; i < before + 3; ++i) EXPECT_EQ(events_->log.entries()[i], (Event{"accounts", {}}));
}

TEST_P(SessionTest, OnConnectRunsItsStepsInOrder) {
  const Me me = register_at(server_, "a");
  {
    // The block ends this handle on the store before the client opens the same profile.
    auto st = raw_store("a");
    ASSERT_TRUE(store::kv_set_bool(*st, store::kv_keys::UNPARK_PENDING, true));
    ASSERT_TRUE(store::kv_set_pending_uploads(*st, {"m1", "m2"}));
  }
  // Presence is made to fail, to show that the steps after it still run and that the error is
  // merely logged.
  recording_hooks_->presence_error = fail("yayın yok");
  std::size_t unparks_at_flush = 0;
  // Takes the server's count at the moment the outbox is flushed. A count of 1 there proves that
  // the unpark request had already gone out; looking at the end could not tell the order.
  recording_hooks_->on_call = [&](const std::string& call) {
    if (call == "flush_outbox") unparks_at_flush = server_.received("unpark");
  };
  auto client = open("a");
  // The last call expected, so the whole sequence is in the list once it appears.
  ASSERT_TRUE(recording_hooks_->calls.wait_count([](auto& c) { return c == "finish_send m2"; }));
  auto calls = recording_hooks_->calls.entries();
  const auto presence = std::find(calls.begin(), calls.end(), "send_presence");
  ASSERT_NE(presence, calls.end());
  EXPECT_LT(presence - calls.begin(), std::find(calls.begin(), calls.end(), "flush_outbox") - calls.begin())
      << "presence is asked for at once, not after the outbox";
  // Presence has no fixed place among the other steps, so it is checked against the outbox alone
  // and then taken out before the exact comparison.
  calls.erase(presence);
  const std::vector<std::string> expected = {"run_housekeeping", "flush_outbox", "finish_send m1", "finish_send m2"};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(unparks_at_flush, 1u);
  EXPECT_TRUE(logs_.wait_for("hesap kutusu silinemedi: nothing parked"));
  EXPECT_TRUE(logs_.wait_for("çevrimiçi durumu ayarlanamadı: yayın yok"));
  auto st = raw_store("a");
  // The server refused the unpark, so the pending mark must survive in the store instead of being
  // cleared by the mere attempt.
  EXPECT_EQ(*store::kv_get_bool(*st, store::kv_keys::UNPARK_PENDING), std::optional<bool>(true));
}

class TransportTest : public ClientTest {};

// Other transports and pins than the whole-certificate pin of the suite above.
TEST_F(TransportTest, PlainWebSocketAndPublicKeyPin) {
  struct Row {
    const char* proves;
    testserver::Transport transport;
    bool spki;
  };
  // The plain transport has no certificate to check; the TLS row replaces the usual address by the
  // URL with the pin of the public key appended.
  const Row rows[] = {
      {"ws:// connects without TLS", testserver::Transport::plain, false},
      {"a public-key pin is as good as a certificate pin", testserver::Transport::tls, true},
  };
  std::size_t n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.proves);
    // Each row has its own server, since the transport is fixed when the server is built.
    testserver::TestServer server(server_options(false, row.transport));
    server.start();
    const std::string profile = "p" + std::to_string(n++);
    register_at(server, profile, 50, row.spki ? server.url() + server.spki_pin() : server.address());
    auto client = open(profile);
    // `n` was raised above and equals the number of clients opened so far. The recorder is shared
    // by the rows, so the second must wait for the second ONLINE, not be content with the first.
    EXPECT_TRUE(wait_conn(*events_, conn_status::ONLINE, n));
  }
}

}  // namespace
}  // namespace lumbrio::client::testing
