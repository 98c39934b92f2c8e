// Incoming envelopes over real sockets: strict order one at a time, the
// duplicate filter, one acknowledgement per envelope, redelivery of one whose
// handling failed before anything of it was used up, and the decrypting
// handler with sessions that outlive a restart.
#include "tests/support/client_fixture.h"

#include "apps/desktop/client/devices/device_lists.h"
#include "apps/desktop/client/session/envelope_handler.h"
#include "apps/desktop/client/session/olm_saving.h"
#include "apps/desktop/client/session/envelope_queue.h"
#include "apps/desktop/client/session/writer.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/secret.h"

namespace lumbrio::client::testing {
namespace {

namespace asio = boost::asio;

class EnvelopeTest : public ServerTest {
 public:
  EnvelopeTest() { handler_ = recording_; }
  // The envelopes the server still keeps for the device, which are those it has not seen
  // acknowledged. The tests compare this with the handled ids, so the order matters too.
  std::vector<std::string> stored_ids(const Me& me) {
    std::vector<std::string> ids;
    for (const auto& e : server_.stored_envelopes(me.device_id)) ids.push_back(e.id);
    return ids;
  }
  // Kept outside the clients, so a test can steer the handling and still read the record after a
  // reconnect.
  std::shared_ptr<RecordingHandler> recording_ = std::make_shared<RecordingHandler>();
};

INSTANTIATE_TEST_SUITE_P(AbsentMembers, EnvelopeTest, ::testing::Values(false, true), absent_member_name);

TEST_P(EnvelopeTest, HandlesOneAtATimeInArrivalOrderAndAcknowledgesThemInOneFrame) {
  // With `hold` set, each envelope stays in the handler until a release, which gives the others
  // time to queue up behind it.
  recording_->hold = true;
  Me a_me, b_me;
  auto a = online("a", &a_me);
  auto b = online("b", &b_me);
  ASSERT_TRUE(ask_now(*b, send_request(a_me, {"1", "2", "3", "4", "5"})));
  // Read while the first envelope is held. Nothing has been acknowledged yet, so the server still
  // stores all five.
  const auto sent = stored_ids(a_me);
  ASSERT_EQ(sent.size(), 5u);

  // All five wait at the client while the first is being handled.
  ASSERT_TRUE(eventually([&] { return a->envelope_queue->size() == 4; }));
  for (int i = 0; i < 5; ++i) recording_->release();
  ASSERT_TRUE(server_.wait_until([&] { return server_.stored_envelopes(a_me.device_id).empty(); }));
  EXPECT_EQ(recording_->handled.entries(), sent);
  // The highest number of envelopes in the handler at one time; 2 would mean that two were handled
  // side by side.
  EXPECT_EQ(recording_->most_busy.load(), 1);
  EXPECT_EQ(server_.received("ack"), 1u);  // the five were one batch
  EXPECT_EQ(server_.acked_ids(), 5u);
  EXPECT_TRUE(server_.protocol_errors().empty());
}

TEST_P(EnvelopeTest, DuplicateIsSkippedButAcknowledged) {
  server_.set_deliver_twice(true);
  Me a_me, b_me;
  auto a = online("a", &a_me);
  auto b = online("b", &b_me);
  // Two envelopes delivered twice make four acknowledged ids, but only two may reach the handler.
  ASSERT_TRUE(ask_now(*b, send_request(a_me, {"1", "2"})));
  ASSERT_TRUE(server_.wait_until(
      [&] { return server_.acked_ids() == 4 && server_.stored_envelopes(a_me.device_id).empty(); }));
  const auto handled = recording_->handled.entries();
  ASSERT_EQ(handled.size(), 2u);
  // Two entries alone could also be one envelope handled twice, so the ids have to differ.
  EXPECT_NE(handled[0], handled[1]);
}

TEST_P(EnvelopeTest, FailureBeforeAnythingWasUsedUpIsDeliveredAgain) {
  Me a_me, b_me;
  auto a = online("a", &a_me);
  auto b = online("b", &b_me);
  std::atomic<int> second_seen{0};
  recording_->decide = [&](const proto::InEnvelope& e) {
    if (e.ciphertext.body == "spent") return EnvelopeOutcome::failed(fail("çözülemedi"));
    // The counter is 0 on the first "busy", which asks for a retry; on the redelivery it is 1, and
    // the envelope counts as handled.
    if (e.ciphertext.body == "busy" && second_seen++ == 0) return EnvelopeOutcome::retry(fail("veritabanı meşgul"));
    return EnvelopeOutcome::handled();
  };
  ASSERT_TRUE(ask_now(*b, send_request(a_me, {"spent", "busy"})));
  ASSERT_TRUE(recording_->handled.wait_until([](auto& all) { return all.size() == 2; }));
  // Both envelopes have been seen once here. Index 0 is "spent" and index 1 is "busy", in the
  // order they were sent.
  const auto sent = recording_->handled.entries();
  ASSERT_TRUE(logs_.wait_for("gelen zarf işlenemedi: veritabanı meşgul"));
  EXPECT_TRUE(logs_.wait_for("gelen zarf işlenemedi: çözülemedi"));
  // The used-up one is acknowledged; the other waits on the server.
  EXPECT_TRUE(server_.wait_until(
      [&] { return server_.received("ack") == 1 && stored_ids(a_me) == std::vector<std::string>{sent[1]}; }));

  // The server hands over what it still stores when the device connects again, so the drop is what
  // brings "busy" back.
  server_.drop_connections(a_me.device_id);
  reconnect();
  ASSERT_TRUE(server_.wait_until([&] { return server_.stored_envelopes(a_me.device_id).empty(); }));
  // The same id reaches the handler a second time, so an envelope that ended in a retry must not
  // be remembered by the duplicate filter. "spent" was acknowledged and does not return.
  EXPECT_EQ(recording_->handled.entries(), (std::vector<std::string>{sent[0], sent[1], sent[1]}));
  EXPECT_EQ(server_.received("ack"), 2u);
}

TEST_P(EnvelopeTest, LeavingAccountNeitherHandlesNorAcknowledges) {
  Me a_me, b_me;
  auto a = online("a", &a_me);
  auto b = online("b", &b_me);
  a->leaving = true;
  ASSERT_TRUE(ask_now(*b, send_request(a_me, {"1"})));
  // The id of the first envelope, read while the account is leaving; it must still be stored at
  // the end.
  const auto dropped = stored_ids(a_me);
  ASSERT_EQ(dropped.size(), 1u);
  // A's answer comes after the envelope on A's connection, and the strand runs
  // the envelope task's turn before a step queued after that answer.
  ASSERT_TRUE(ask_now(*a, proto::request::GetDevices{a_me.user_id}));
  // An empty coroutine, used for its place in line: when it has run, the envelope task queued
  // before it has had its turn with `leaving` still set.
  run(*a, []() -> asio::awaitable<void> { co_return; }());
  // Cleared only after that turn. Cleared earlier, the first envelope could still be handled
  // normally.
  a->leaving = false;

  ASSERT_TRUE(ask_now(*b, send_request(a_me, {"2"})));
  // The server counts a frame when it arrives and applies it just after.
  EXPECT_TRUE(server_.wait_until([&] { return server_.received("ack") == 1 && stored_ids(a_me) == dropped; }));
  ASSERT_EQ(recording_->handled.entries().size(), 1u);
  // The single handled envelope is the second one, so the first was dropped for good on this
  // connection.
  EXPECT_NE(recording_->handled.entries()[0], dropped[0]);
}

// ---- the decrypting handler ------------------------------------------------

struct Peer {
  std::string identity_key;
  std::string signing_key;
};

// A key of `to`'s device when `from` has no session with it yet.
asio::awaitable<Result<std::optional<proto::SignedOneTimeKey>>> claim_if_needed(Client& from, const Me& to,
                                                                                 const Peer& peer) {
  {
    // The lock is held for the lookup alone and released at the end of the block, so it is not
    // kept across the request to the server.
    auto e2ee = co_await from.e2ee.lock();
    const auto* list = (*e2ee)->session_list(peer.identity_key);
    // An empty optional says that no key is needed. encrypt_for then adds no outbound session and
    // uses the existing one.
    if (list && !list->empty()) co_return std::optional<proto::SignedOneTimeKey>();
  }
  proto::Request claim = proto::request::ClaimKey{to.device_id};
  auto claimed = co_await request(from, std::move(claim));
  if (!claimed) co_return claimed.error();
  co_return std::get<proto::response::ClaimedKey>(*claimed).key;
}

// The "send" request with `text` encrypted for `to`'s device; the sender's
// sessions are saved.
asio::awaitable<Result<proto::Request>> encrypt_for(Client& from, const Me& to, const Peer& peer,
                                                    const std::optional<proto::SignedOneTimeKey>& key,
                                                    const std::string& text) {
  // One lock covers adding the session, encrypting and saving, so no other step can move the
  // session on in between.
  auto e2ee = co_await from.e2ee.lock();
  auto& state = **e2ee;
  if (key) {
    if (auto added = state.add_outbound_session(peer.identity_key, peer.signing_key, *key); !added)
      co_return Error(added.error());
  }
  auto ct = state.encrypt(peer.identity_key, store::as_bytes(text));
  if (!ct) co_return Error(ct.error());
  // Encrypting advances the ratchet, so the new state is saved before the request is handed out.
  // If the message went out first, a restart could continue from an older state.
  if (auto saved = co_await save_device_sessions(from, state, peer.identity_key); !saved) co_return saved.error();
  proto::request::Send send;
  send.to_user = to.user_id;
  proto::OutEnvelope out;
  out.to_device = to.device_id;
  out.ciphertext = *ct;
  send.envelopes.push_back(std::move(out));
  co_return proto::Request(std::move(send));
}

// Claims, encrypts and sends, stopping at the first error. Recipient, peer and text are taken by
// value because the helpers refer to them while this coroutine is suspended.
asio::awaitable<Result<proto::Response>> send_olm(Client& from, Me to, Peer peer, std::string text) {
  auto key = co_await claim_if_needed(from, to, peer);
  if (!key) co_return key.error();
  auto send = co_await encrypt_for(from, to, peer, *key, text);
  if (!send) co_return send.error();
  co_return co_await request(from, std::move(*send));
}

class AckTest : public ClientTest {};

TEST_F(AckTest, AnAckFindingTheWriterQueueFullIsDroppedWithoutWaiting) {
  auto client = open("p");
  // Room for a single frame, which the next line fills, so the acknowledgement finds no place.
  auto full = std::make_shared<FrameQueue>(1);
  ASSERT_TRUE(full->try_push("önceki"));
  // Puts the full queue where send_ack looks for the connection's writer; nothing takes frames out
  // of it.
  client->writer_slot.with([&](std::shared_ptr<FrameQueue>& slot) { slot = full; });
  send_ack(*client, "e1");  // returns at once: the server delivers the envelope again later
  // Still just the frame from before: the acknowledgement neither waited for room nor pushed the
  // older frame out.
  EXPECT_EQ(full->size(), 1u);
  client->writer_slot.with([](std::shared_ptr<FrameQueue>& slot) { slot.reset(); });
}

class DecryptTest : public ServerTest {
 public:
  DecryptTest() {
    // Each decrypted envelope is noted as "user: text", so one comparison checks both the sender
    // and the content.
    make_handler_ = decrypting_into(
        [this](const proto::InEnvelope& e, SecretBytes plain) { received.add(e.from_user + ": " + std::string(plain.view())); });
  }
  // Takes the keys from the server's registration, the same ones a client would be given in a
  // device list.
  Peer peer(const Me& me) {
    auto device = *server_.device(me.device_id);
    return {device.identity_key, device.signing_key};
  }
  // Writes the contact straight into the profile's store. The tests do this before opening the
  // client, which then knows the sender's device from the start.
  void list_as_contact(const std::string& profile, const Me& of) {
    store::Contact c;
    c.user_id = of.user_id;
    c.devices = {proto::DeviceKeys{of.device_id, peer(of).identity_key, peer(of).signing_key}};
    ASSERT_TRUE(store::save_contact(*raw_store(profile), c));
  }
  std::size_t sessions_with(Client& client, const std::string& identity_key) {
    // The client and the key are parameters and not captures, so the coroutine frame holds its own
    // copy of the key while it waits for the lock.
    return run(client, [](Client& c, std::string key) -> asio::awaitable<std::size_t> {
      auto e2ee = co_await c.e2ee.lock();
      const auto* list = (*e2ee)->session_list(key);
      // No list at all and an empty list both count as zero sessions.
      co_return list ? list->size() : 0;
    }(client, identity_key));
  }
  Notebook<std::string> received;
};

INSTANTIATE_TEST_SUITE_P(AbsentMembers, DecryptTest, ::testing::Values(false, true), absent_member_name);

TEST_P(DecryptTest, DecryptsWithTheSendersSessionAndKeepsItAcrossARestart) {
  const Me a_me = register_at(server_, "a");
  const Me b_me = register_at(server_, "b");
  list_as_contact("a", b_me);
  auto a = open("a");
  auto b = open("b");
  // Both clients report to the same recorder, so two ONLINE events are needed before either side
  // is used.
  ASSERT_TRUE(wait_conn(*events_, conn_status::ONLINE, 2));
  ASSERT_TRUE(run(*b, send_olm(*b, a_me, peer(a_me), "merhaba")));
  ASSERT_TRUE(received.wait_count([&](auto& m) { return m == b_me.user_id + ": merhaba"; }));
  // Waits for the acknowledgement, so the first message is not delivered again after the restart.
  ASSERT_TRUE(server_.wait_until([&] { return server_.stored_envelopes(a_me.device_id).empty(); }));

  restart();
  // The old recorder already holds two ONLINE events and would end the next wait at once.
  events_ = std::make_shared<RecordingEvents>();
  a = open("a");
  b = open("b");
  ASSERT_TRUE(wait_conn(*events_, conn_status::ONLINE, 2));
  // Checked before anything new arrives, so this session can only have come from the store.
  EXPECT_EQ(sessions_with(*a, peer(b_me).identity_key), 1u);
  ASSERT_TRUE(run(*b, send_olm(*b, a_me, peer(a_me), "yeniden")));
  ASSERT_TRUE(received.wait_count([&](auto& m) { return m == b_me.user_id + ": yeniden"; }));
  // A second session here would mean that b had claimed a new key instead of continuing with its
  // own restored session.
  EXPECT_EQ(sessions_with(*a, peer(b_me).identity_key), 1u);  // the restored session opened it
}

TEST_P(DecryptTest, ADeviceVouchesOnlyForTheUserItIsListedUnder) {
  const Me a_me = register_at(server_, "a");
  const Me b_me = register_at(server_, "b");
  list_as_contact("a", b_me);
  auto a = open("a");
  ASSERT_TRUE(wait_conn(*events_, conn_status::ONLINE));  // a device missing from the cache is looked up
  proto::InEnvelope forged;
  forged.id = "forged";
  // The device is really b's, but the envelope names another user as its sender.
  forged.from_user = "mallory";
  forged.from_device = b_me.device_id;
  forged.ciphertext.body = "AAAA";
  // Called directly instead of through the server, so the test can look at the outcome itself.
  auto outcome = run(*a, account(*a).envelope_handler->handle_envelope(*a, forged));
  // The server's list answered: the envelope can never be read, so it is dropped and acknowledged.
  EXPECT_EQ(outcome.kind, EnvelopeOutcome::Kind::failed);
  ASSERT_TRUE(outcome.error);
  // The error is about the sender, not about decryption, so the body plays no part in the refusal.
  EXPECT_EQ(outcome.error->text(), UNKNOWN_SENDER_TEXT);

  // A list that could not be fetched is a passing failure: delivered again later.
  server_.set_request_fault("get_devices", testserver::RequestFault::empty_res);
  // A user not looked up before, so the handler has to ask the server and meets the fault instead
  // of an answer it already has.
  forged.from_user = "mallory-2";
  EXPECT_EQ(run(*a, account(*a).envelope_handler->handle_envelope(*a, forged)).kind, EnvelopeOutcome::Kind::retry);
  server_.set_request_fault("get_devices", testserver::RequestFault::none);
}

}  // namespace
}  // namespace lumbrio::client::testing
