// Envelopes between accounts through the loopback server: the sender gates,
// decryption failures, payloads that do not read, an Olm state that cannot
// be saved, a text's round trip with its receipts, and a leave that crosses
// another change of its group, seen from either side.
#include "apps/desktop/client/incoming/incoming_handler.h"

#include "apps/desktop/client/devices/encrypt_for_devices.h"
#include "apps/desktop/client/groups/apply_group_patch.h"
#include "apps/desktop/client/groups/membership_changes.h"
#include "apps/desktop/client/incoming/delivered_receipts.h"
#include "apps/desktop/client/incoming/incoming_log.h"
#include "apps/desktop/client/incoming/new_message.h"
#include "apps/desktop/client/incoming/tests/offline_incoming.h"
#include "apps/desktop/client/messaging/mark_read.h"
#include "apps/desktop/client/messaging/send_text.h"
#include "apps/desktop/client/messaging/tests/recording_device.h"
#include "apps/desktop/client/session/olm_saving.h"
#include "apps/desktop/client/session/envelope_queue.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/client/stories/stories.h"
#include "apps/desktop/store/disk_full.h"
#include "apps/desktop/store/secret.h"
#include "apps/desktop/store/sqlite.h"

#include <fmt/format.h>

#include <set>

namespace lumbrio::client::testing::envelope_test {
namespace {

namespace asio = boost::asio;
namespace pl = proto::payload;
using namespace std::chrono_literals;

const std::string GROUP = "g_abcdefabcdefabcdefabcdefabcdef01";

// Which kinds reached their slot, and from whom.
asio::awaitable<Result<>> note_kind(std::shared_ptr<Notebook<std::string>> notes, std::string from,
                                    std::size_t kind) {
  notes->add(from + " " + std::to_string(kind));
  co_return Result<>();
}

pl::Text text(const std::string& id, const std::string& to, const std::string& body = "merhaba") {
  return text_payload(id, to, body);
}

asio::awaitable<Result<proto::InEnvelope>> sealed_envelope(Client& from, Me from_me, std::string identity_key,
                                                           proto::Payload payload);

class EnvelopeTest : public ClientTest {
 protected:
  EnvelopeTest() {
    timings_.idle = std::chrono::hours(24);
    timings_.ping_interval = std::chrono::hours(24);
    server_.start();
    notifier_ = notes_;
  }

  // A peer that records what it decrypts; with `user`, one more device of that user.
  Device& peer(const std::string& profile, const std::string& user = {}) {
    devices_.push_back(online_device(*this, server_, profile, user));
    return *devices_.back();
  }
  // An account with the program's own handler; `prepare` edits its store first.
  Device& receiver(const std::string& profile,
                   const std::function<void(store::Store&, const Me&)>& prepare = {}) {
    auto d = std::make_unique<Device>();
    d->me = register_at(server_, profile);
    if (prepare) prepare(*raw_store(profile), d->me);
    open_receiver(*d, profile);
    devices_.push_back(std::move(d));
    return *devices_.back();
  }
  // Registered, not yet open: envelopes sent to it wait at the server.
  Device& offline_receiver(const std::string& profile, const std::function<void(store::Store&)>& prepare = {}) {
    auto d = std::make_unique<Device>();
    d->me = register_at(server_, profile);
    if (prepare) prepare(*raw_store(profile));
    devices_.push_back(std::move(d));
    return *devices_.back();
  }
  void open_receiver(Device& d, const std::string& profile) {
    make_handler_ = {};
    d.events = events_ = std::make_shared<RecordingEvents>();
    d.client = open(profile);
    EXPECT_TRUE(wait_conn(*d.events, conn_status::ONLINE));
  }
  // Fills the slot of `Kind` on the account's strand with one that records.
  template <class Kind>
  void record_kind(Device& d) {
    auto& handler = handler_of(d);
    run(*d.client, [](incoming::IncomingHandler& h, std::shared_ptr<Notebook<std::string>> notes) -> asio::awaitable<void> {
      h.kinds().set(incoming::kind_index_of<Kind>(), [notes](incoming::Incoming&, const incoming::EnvelopeContext& ctx,
                                                             proto::Payload p) {
        return note_kind(notes, ctx.from_user, p.index());
      });
      co_return;
    }(handler, reached_));
  }
  // Accounts whose stores hold GROUP at version 3 listing them in order, the
  // first as its creator and admin, with an invite; each knows the others and
  // has sent them its profile, so the group's updates are all they send. Open
  // when it returns.
  std::vector<Device*> group_of(const std::vector<std::string>& profiles) {
    std::vector<Device*> members;
    std::vector<std::string> users;
    for (const auto& profile : profiles) {
      members.push_back(&offline_receiver(profile));
      users.push_back(members.back()->user());
    }
    store::Contact group = group_record(GROUP, users);
    group.group->state.version = 3;
    group.group->state.created_by = users.front();
    group.group->state.invite = proto::Invite{std::string(32, '7'), true};
    for (std::size_t i = 0; i < profiles.size(); ++i) {
      const auto st = raw_store(profiles[i]);
      EXPECT_TRUE(store::save_contact(*st, group));
      for (const auto& other : users) {
        if (other == users[i]) continue;
        store::Contact known;
        known.user_id = other;
        known.profile_sent = true;
        EXPECT_TRUE(store::save_contact(*st, known));
      }
    }
    for (std::size_t i = 0; i < profiles.size(); ++i) open_receiver(*members[i], profiles[i]);
    return members;
  }
  static proto::GroupState group_state(const Device& d) {
    auto c = store::load_contact(*d.client->store, GROUP);
    return c && *c && (*c)->group ? (*c)->group->state : proto::GroupState{};
  }
  void send(Device& from, const Device& to, const proto::Payload& payload) {
    ASSERT_TRUE(run(*from.client, encrypt_for_devices(devices(*from.client), to.user(), payload)));
  }
  // Until `to` has taken every envelope off the server.
  // An envelope from `from` to `to` carrying `payload`, over the session a
  // first text set up, for `to`'s handler to be given by hand.
  Result<proto::InEnvelope> by_hand(Device& from, Device& to, const proto::Payload& payload) {
    send(from, to, text("first", to.user()));
    settled(to);
    const std::string key = server_.device(to.me.device_id)->identity_key;
    return run(*from.client, sealed_envelope(*from.client, from.me, key, payload));
  }
  incoming::IncomingHandler& handler_of(Device& d) {
    return dynamic_cast<incoming::IncomingHandler&>(*account(*d.client).envelope_handler);
  }
  void settled(const Device& to) {
    ASSERT_TRUE(server_.wait_until([&] { return server_.stored_envelopes(to.me.device_id).empty(); }));
  }
  bool stored(Device& on, const std::string& id) {
    auto m = store::load_message(*on.client->store, id);
    return m && *m;
  }
  static std::size_t count_of(const Device& d, const std::function<bool(const proto::Payload&)>& match) {
    const auto all = d.inbox->entries();
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), match));
  }
  template <class Kind>
  static bool is(const proto::Payload& p) {
    return std::holds_alternative<Kind>(p);
  }

  testserver::TestServer server_;
  std::vector<std::unique_ptr<Device>> devices_;
  std::shared_ptr<RecordingNotifier> notes_ = std::make_shared<RecordingNotifier>();
  std::shared_ptr<Notebook<std::string>> reached_ = std::make_shared<Notebook<std::string>>();
};

TEST_F(EnvelopeTest, SenderGates) {
  Device& b = peer("b");  // a stranger
  Device& c = peer("c");  // blocked
  Device& d = peer("d");  // a fellow group member, no contact
  Device& a = receiver("a", [&](store::Store& st, const Me& me) {
    store::Settings s;
    s.privacy.messages.who = "nobody";
    ASSERT_TRUE(store::kv_put(st, store::kv_keys::SETTINGS, s));
    store::Contact blocked;
    blocked.user_id = c.user();
    blocked.blocked = true;
    ASSERT_TRUE(store::save_contact(st, blocked));
    ASSERT_TRUE(store::save_contact(st, group_record(GROUP, {me.user_id, d.user()})));
  });
  Device& a2 = peer("a2", a.user());
  record_kind<pl::React>(a);
  record_kind<pl::Typing>(a);

  send(b, a, text("s1", a.user()));
  ASSERT_TRUE(b.inbox->wait_count([](const proto::Payload& p) {
    const auto* r = std::get_if<pl::Refused>(&p);
    return r && r->ids == std::vector<std::string>{"s1"} && r->kind == "messages";
  }));
  send(b, a, pl::React{.to = a.user(), .id = "x", .emoji = "👍"});
  send(b, a, pl::Typing{});
  send(c, a, text("c1", a.user()));
  send(a2, a, text("own1", b.user()));
  send(d, a, text("g1", GROUP));
  send(d, a, pl::React{.to = GROUP, .id = "g1", .emoji = "👍"});
  settled(a);

  EXPECT_FALSE(stored(a, "s1"));
  EXPECT_FALSE(stored(a, "c1"));
  EXPECT_TRUE(stored(a, "own1"));  // the user's own device skips the gates
  EXPECT_TRUE(stored(a, "g1"));    // a group member is no stranger to the rule
  EXPECT_EQ(reached_->entries(), std::vector<std::string>{d.user() + " " +
                                                          std::to_string(incoming::kind_index_of<pl::React>())});
  EXPECT_EQ(count_of(b, is<pl::Refused>), 1u);  // reactions and typing get no reply
  EXPECT_EQ(count_of(c, is<pl::Refused>), 0u);  // nor does a blocked sender
}

TEST_F(EnvelopeTest, UndecryptableEnvelopesRepairAtMostEvery120Seconds) {
  Device& b = peer("b");
  Device& a = receiver("a");
  auto garbage = [&] {
    ASSERT_TRUE(run(*b.client, ask(*b.client, send_request(a.me, {"AAAA"}))));
    settled(a);
  };
  garbage();
  ASSERT_TRUE(b.inbox->wait_count(is<pl::SessionReset>));
  garbage();
  clock_->advance(119'999ms);
  garbage();
  EXPECT_EQ(count_of(b, is<pl::SessionReset>), 1u);
  clock_->advance(1ms);
  garbage();
  EXPECT_TRUE(b.inbox->wait_count(is<pl::SessionReset>, 2));
}

// `text` as the whole plaintext of one envelope from `from` to `to`, over
// the session an earlier payload set up.
asio::awaitable<Result<>> send_plaintext(Client& from, Me to, std::string identity_key, std::string text) {
  proto::request::Send send;
  {
    auto e2ee = co_await from.e2ee.lock();
    auto ct = (*e2ee)->encrypt(identity_key, store::as_bytes(text));
    if (!ct) co_return Error(ct.error());
    if (auto saved = co_await save_device_sessions(from, **e2ee, identity_key); !saved) co_return saved.error();
    send.to_user = to.user_id;
    proto::OutEnvelope out;
    out.to_device = to.device_id;
    out.ciphertext = std::move(*ct);
    send.envelopes.push_back(std::move(out));
  }
  proto::Request req = std::move(send);
  auto sent = co_await request(from, std::move(req));
  if (!sent) co_return sent.error();
  co_return Result<>();
}

TEST_F(EnvelopeTest, APayloadThatDoesNotReadIsAcknowledgedAndNeverLogged) {
  LineCapture incoming_lines(incoming::log());
  Device& b = peer("b");
  Device& a = receiver("a");
  send(b, a, text("first", a.user()));
  settled(a);
  const std::string key = server_.device(a.me.device_id)->identity_key;
  const std::string trailing = proto::json::to_json(proto::Payload(text("m2", a.user(), "GIZLI-1"))) + " GIZLI-2";
  ASSERT_TRUE(run(*b.client, send_plaintext(*b.client, a.me, key, trailing)));
  ASSERT_TRUE(run(*b.client, send_plaintext(*b.client, a.me, key, R"({"k":"GIZLI-3"})")));
  settled(a);
  ASSERT_TRUE(logs_.wait_for("gelen zarf işlenemedi", 2));
  EXPECT_FALSE(stored(a, "m2"));
  for (const auto& line : logs_.lines()) EXPECT_EQ(line.find("GIZLI"), std::string::npos) << line;
  EXPECT_FALSE(incoming_lines.holds("GIZLI"));
}

// Three texts wait while the receiver is away; the first one's device-list
// fetch is held so that all of them are queued when handling starts.
TEST_F(EnvelopeTest, ConsecutiveEnvelopesAreAcknowledgedTogetherAfterTheirCommit) {
  Device& b = peer("b");
  Device& a = offline_receiver("a");
  for (const char* id : {"t1", "t2", "t3"}) send(b, a, text(id, a.user()));
  server_.set_request_fault("get_devices", testserver::RequestFault::held);
  open_receiver(a, "a");
  ASSERT_TRUE(server_.wait_until([&] { return server_.received("get_devices") >= 1; }));
  ASSERT_TRUE(eventually([&] { return a.client->envelope_queue->size() == 2; }));
  const std::size_t acks_before = server_.received("ack");
  server_.set_request_fault("get_devices", testserver::RequestFault::none);
  server_.release_held();
  settled(a);
  for (const char* id : {"t1", "t2", "t3"}) EXPECT_TRUE(stored(a, id)) << id;
  EXPECT_EQ(server_.received("ack") - acks_before, 1u);
  EXPECT_TRUE(a.events->log.wait_count([](const Event& e) { return e.name == events::MESSAGE; }, 3));
}

// The batch's commit fails (a trigger on the sessions table): nothing is
// acknowledged and the Olm state goes back to the stored one, so the same
// envelopes decrypt again when the server delivers them again.
TEST_F(EnvelopeTest, ABatchThatCannotBeCommittedComesAgainAndIsStoredOnce) {
  LineCapture incoming_lines(incoming::log());
  Device& b = peer("b");
  Device& a = offline_receiver("a", [](store::Store& st) {
    ASSERT_TRUE(st.lock().conn().exec(
        "CREATE TRIGGER no_sessions BEFORE INSERT ON sessions BEGIN SELECT RAISE(ABORT, 'dolu'); END;"));
  });
  send(b, a, text("m1", a.user()));
  send(b, a, text("m2", a.user()));
  open_receiver(a, "a");
  ASSERT_TRUE(logs_.wait_for("gelen zarflar kaydedilemedi"));
  EXPECT_TRUE(incoming_lines.holds("kaydı yazılamadı"));
  EXPECT_EQ(server_.stored_envelopes(a.me.device_id).size(), 2u);
  EXPECT_FALSE(stored(a, "m1"));
  EXPECT_FALSE(stored(a, "m2"));

  ASSERT_TRUE(a.client->store->lock().conn().exec("DROP TRIGGER no_sessions;"));
  server_.drop_connections(a.me.device_id);
  ASSERT_TRUE(wait_sleeping(*clock_, timings_.backoff_first));
  clock_->advance(timings_.backoff_first);
  settled(a);
  EXPECT_TRUE(stored(a, "m1"));
  EXPECT_TRUE(stored(a, "m2"));
  auto messages_of = [&](const std::string& id) {
    const auto all = a.events->log.entries();
    return std::count_if(all.begin(), all.end(), [&](const Event& e) {
      return e.name == events::MESSAGE && e.payload && e.payload->find("\"" + id + "\"") != std::string::npos;
    });
  };
  EXPECT_EQ(messages_of("m1"), 1);
  EXPECT_EQ(messages_of("m2"), 1);
  auto conv = store::load_contact(*a.client->store, b.user());
  ASSERT_TRUE(conv && *conv);
  EXPECT_EQ((*conv)->unread_ids, (std::vector<std::string>{"m1", "m2"}));
  // What the commit wrote is what a fresh open restores: the next text still decrypts.
  send(b, a, text("m3", a.user()));
  settled(a);
  EXPECT_TRUE(stored(a, "m3"));
}

// A kill after a batch's commit, before its acknowledgement reached the
// server: after the restart the envelopes come again, their message keys
// spent in the stored sessions. They are known by their ids, acknowledged and
// not decrypted again, so nothing needs a session repair. A kind handled on
// its own between the texts is among them.
TEST_F(EnvelopeTest, EnvelopesWhoseAcknowledgementWasLostAreKnownAfterARestart) {
  Device& b = peer("b");
  Device& a = offline_receiver("a");
  send(b, a, text("t1", a.user()));
  send(b, a, pl::Receipt{{"elsewhere"}, false});
  send(b, a, text("t2", a.user()));
  server_.set_drop_acks(true);
  open_receiver(a, "a");
  ASSERT_TRUE(server_.wait_until([&] { return server_.received("ack") >= 1 && stored(a, "t2"); }));
  EXPECT_EQ(server_.stored_envelopes(a.me.device_id).size(), 3u) << "as if the ack never left";

  restart();
  server_.set_drop_acks(false);
  open_receiver(a, "a");
  settled(a);
  EXPECT_FALSE(logs_.holds("mesaj çözülemedi"));
  EXPECT_TRUE(stored(a, "t1"));
  EXPECT_TRUE(stored(a, "t2"));
}

// Far more redelivered envelopes than a window of recent ids would hold: each
// is known by its id after a reconnect and after a restart, none is decrypted
// twice, none starts a repair, and each text is shown once.
TEST_F(EnvelopeTest, ThousandsOfRedeliveredEnvelopesAreAllKnown) {
  constexpr int COUNT = 5000;
  Device& b = peer("b");
  Device& a = offline_receiver("a");
  for (int i = 0; i < COUNT; ++i) send(b, a, text(fmt::format("r{}", i), a.user()));
  server_.set_drop_acks(true);
  open_receiver(a, "a");
  auto shown = [&] {
    const auto all = a.events->log.entries();
    return std::count_if(all.begin(), all.end(), [](const Event& e) { return e.name == events::MESSAGE; });
  };
  ASSERT_TRUE(eventually([&] { return shown() == COUNT; }));
  ASSERT_EQ(server_.stored_envelopes(a.me.device_id).size(), static_cast<std::size_t>(COUNT)) << "acks lost";
  const auto first_shown = shown();

  // A reconnect brings all of them again; a text sent after them marks their end.
  server_.drop_connections(a.me.device_id);
  ASSERT_TRUE(wait_sleeping(*clock_, timings_.backoff_first));
  clock_->advance(timings_.backoff_first);
  send(b, a, text("after-reconnect", a.user()));
  ASSERT_TRUE(eventually([&] { return shown() > first_shown; }));
  EXPECT_TRUE(stored(a, "after-reconnect"));
  EXPECT_EQ(shown(), first_shown + 1);

  restart();
  server_.set_drop_acks(false);
  open_receiver(a, "a");
  settled(a);
  EXPECT_FALSE(logs_.holds("mesaj çözülemedi"));
  EXPECT_FALSE(logs_.holds("oturum onarımı"));
  EXPECT_EQ(shown(), 0) << "nothing shown again after the restart";
  EXPECT_EQ(first_shown, COUNT);
}

// A catch-up's delivered receipts go out per RECEIPT_IDS_MAX texts of their
// author, not one per batch of envelopes; every text's id is in one of them.
// (ACK_BATCH_MAX is 256: 1,200 texts take 5 batches.)
TEST_F(EnvelopeTest, ACatchUpsDeliveredReceiptsGoOutInFewReceipts) {
  constexpr int COUNT = 1200;
  Device& b = peer("b");
  Device& a = offline_receiver("a");
  for (int i = 0; i < COUNT; ++i) send(b, a, text(fmt::format("c{}", i), a.user()));
  open_receiver(a, "a");
  const auto delivered = [&] {
    std::vector<std::vector<std::string>> receipts;
    for (const auto& p : b.inbox->entries()) {
      const auto* r = std::get_if<pl::Receipt>(&p);
      if (r && !r->read) receipts.push_back(r->ids);
    }
    return receipts;
  };
  const auto ids_in = [](const std::vector<std::vector<std::string>>& receipts) {
    std::size_t n = 0;
    for (const auto& ids : receipts) n += ids.size();
    return n;
  };
  ASSERT_TRUE(eventually([&] { return ids_in(delivered()) >= COUNT; }));
  const auto receipts = delivered();
  // One more than the fewest when the first envelopes were handled before the
  // rest were read; never one per batch.
  const std::size_t fewest = (COUNT + incoming::RECEIPT_IDS_MAX - 1) / incoming::RECEIPT_IDS_MAX;
  const std::size_t batches = (COUNT + ACK_BATCH_MAX - 1) / ACK_BATCH_MAX;
  EXPECT_GE(receipts.size(), fewest);
  EXPECT_LT(receipts.size(), batches);
  std::set<std::string> ids;
  for (const auto& r : receipts) {
    EXPECT_LE(r.size(), incoming::RECEIPT_IDS_MAX);
    ids.insert(r.begin(), r.end());
  }
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(COUNT)) << "each id once";
  EXPECT_EQ(ids_in(receipts), static_cast<std::size_t>(COUNT));
  // Receipts leave after their batch's commit: the record holds the newest unread ids only.
  auto conv = store::load_contact(*a.client->store, b.user());
  ASSERT_TRUE(conv && *conv);
  ASSERT_EQ((*conv)->unread_ids.size(), incoming::UNREAD_IDS_MAX);
  EXPECT_EQ((*conv)->unread_ids.front(), fmt::format("c{}", COUNT - static_cast<int>(incoming::UNREAD_IDS_MAX)));
  EXPECT_EQ((*conv)->unread_ids.back(), fmt::format("c{}", COUNT - 1));
}

// A full disk refuses batches of the 30 texts; they are tried again on a timer
// and all come in once there is room, without a reconnect, each shown once.
TEST_F(EnvelopeTest, TextsRefusedByAFullDiskComeInOnceThereIsRoom) {
  constexpr int COUNT = 30;
  Device& b = peer("b");
  Device& a = receiver("a");
  auto cap_at = [&](const std::string& pages) {
    ASSERT_TRUE(a.client->store->lock().conn().exec(("PRAGMA max_page_count = " + pages).c_str()));
  };
  std::int64_t pages = 0;
  {
    auto locked = a.client->store->lock();
    auto count = store::sqlite::Statement::prepare(locked.conn(), "PRAGMA page_count");
    ASSERT_TRUE(count && *count->step());
    pages = *count->column_int64(0);
  }
  cap_at(std::to_string(pages));
  for (int i = 0; i < COUNT; ++i) send(b, a, text(fmt::format("d{}", i), a.user()));
  ASSERT_TRUE(logs_.wait_for("disk dolu"));
  ASSERT_TRUE(wait_sleeping(*clock_, store::DISK_FULL_RETRY));
  auto connections = [&] {
    const auto all = a.events->log.entries();
    return std::count_if(all.begin(), all.end(), [](const Event& e) { return e.name == "conn"; });
  };
  const auto connected = connections();

  cap_at("1073741823");
  auto all_in = [&] {
    for (int i = 0; i < COUNT; ++i)
      if (!stored(a, fmt::format("d{}", i))) return false;
    return true;
  };
  ASSERT_TRUE(eventually([&] {
    if (clock_->sleepers(store::DISK_FULL_RETRY) > 0) clock_->advance(store::DISK_FULL_RETRY);
    return all_in();
  }));
  settled(a);
  EXPECT_EQ(connections(), connected) << "no reconnect was needed";
  const auto all = a.events->log.entries();
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const Event& e) { return e.name == events::MESSAGE; }), COUNT);
}

// One envelope from `from` to `to` carrying `payload`, as the server would
// hand it over, over the session an earlier payload set up.
asio::awaitable<Result<proto::InEnvelope>> sealed_envelope(Client& from, Me from_me, std::string identity_key,
                                                           proto::Payload payload) {
  const std::string text = proto::json::to_json(payload);
  auto e2ee = co_await from.e2ee.lock();
  auto ct = (*e2ee)->encrypt(identity_key, store::as_bytes(text));
  if (!ct) co_return Error(ct.error());
  if (auto saved = co_await save_device_sessions(from, **e2ee, identity_key); !saved) co_return saved.error();
  co_return proto::InEnvelope{"batched-1", from_me.user_id, from_me.device_id, std::move(*ct), 1};
}

// An own send saves the sessions it encrypts with; while a batch holds a
// sender's session with spent message keys that are not yet stored, a send
// waits, or a failed commit or a crash would leave the envelopes it brings
// again undecryptable.
TEST_F(EnvelopeTest, OwnSendsWaitForTheOpenBatchToCommit) {
  Device& b = peer("b");
  Device& a = receiver("a");
  auto& handler = handler_of(a);
  auto envelope = by_hand(b, a, text("batched", a.user()));
  ASSERT_TRUE(envelope);
  ASSERT_EQ(run(*a.client, handler.handle_envelope(*a.client, *envelope)).kind, EnvelopeOutcome::Kind::handled);
  EXPECT_TRUE(devices(*a.client).send_lock.locked()) << "the batch holds the sends";

  const proto::Payload answer = text("reply", b.user());  // the send refers to it until it ends
  auto reply = start(*a.client, encrypt_for_devices(devices(*a.client), b.user(), answer));
  const std::vector<std::string> ids{envelope->id};
  ASSERT_TRUE(run(*a.client, handler.end_batch(*a.client, ids)));
  ASSERT_TRUE(reply.get());
  EXPECT_TRUE(stored(a, "batched"));
  EXPECT_TRUE(b.inbox->wait_count([](const proto::Payload& p) {
    return std::holds_alternative<pl::Text>(p) && std::get<pl::Text>(p).id == "reply";
  }));
}

// A batch holds the sends from its first decryption on, so the story list's
// lock, taken by an incoming story, ranks after the send lock.
TEST_F(EnvelopeTest, AStoryInAnOpenBatchIsListed) {
  Device& b = peer("b");
  Device& a = receiver("a");
  auto& handler = handler_of(a);
  pl::Story story;
  story.id = "story-1";
  story.text = "merhaba";
  auto envelope = by_hand(b, a, story);
  ASSERT_TRUE(envelope);
  envelope->ts = now_ms(*a.client);
  ASSERT_EQ(run(*a.client, handler.handle_envelope(*a.client, *envelope)).kind, EnvelopeOutcome::Kind::handled);
  const std::vector<std::string> ids{envelope->id};
  ASSERT_TRUE(run(*a.client, handler.end_batch(*a.client, ids)));
  auto listed = stories::load_stories(*a.client->store);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().text, "merhaba");
}

// A send whose answer does not come (the uplink held) holds no lock that
// receiving needs: texts keep coming in and are stored while it waits.
TEST_F(EnvelopeTest, IncomingFlowsWhileASendWaitsForItsAnswer) {
  Device& b = peer("b");
  Device& a = receiver("a");
  send(b, a, text("first", a.user()));
  settled(a);
  server_.set_request_fault("send", testserver::RequestFault::held, a.me.device_id);
  const std::size_t sends = server_.received("send");
  const proto::Payload answer = text("reply", b.user());  // the send refers to it until it ends
  auto reply = start(*a.client, encrypt_for_devices(devices(*a.client), b.user(), answer));
  ASSERT_TRUE(server_.wait_until([&] { return server_.received("send") > sends; }));
  for (int i = 0; i < 5; ++i) send(b, a, text(fmt::format("w{}", i), a.user()));
  settled(a);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(stored(a, fmt::format("w{}", i)));
  EXPECT_EQ(reply.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the send still waits";
  server_.release_held();
  ASSERT_TRUE(reply.get());
  EXPECT_TRUE(b.inbox->wait_count([](const proto::Payload& p) {
    return std::holds_alternative<pl::Text>(p) && std::get<pl::Text>(p).id == "reply";
  }));
}

TEST_F(EnvelopeTest, AnEnvelopeFromADeviceThatCannotBeLookedUpComesAgain) {
  Device& b = peer("b");
  Device& a = offline_receiver("a");
  send(b, a, text("later", a.user()));
  server_.set_request_fault("get_devices", testserver::RequestFault::empty_res);
  open_receiver(a, "a");
  ASSERT_TRUE(logs_.wait_for("gelen zarf işlenemedi"));
  EXPECT_EQ(server_.stored_envelopes(a.me.device_id).size(), 1u);
  EXPECT_FALSE(stored(a, "later"));

  server_.set_request_fault("get_devices", testserver::RequestFault::none);
  server_.drop_connections(a.me.device_id);
  ASSERT_TRUE(wait_sleeping(*clock_, timings_.backoff_first));
  clock_->advance(timings_.backoff_first);
  settled(a);
  EXPECT_TRUE(stored(a, "later"));
}

TEST_F(EnvelopeTest, ATextComesBackDeliveredThenRead) {
  Device& a = receiver("a");
  Device& b = receiver("b");
  auto sent = run(*a.client, messaging::send_text(*account(*a.client).messaging, {.conv = b.user(), .body = "naber"}));
  ASSERT_TRUE(sent);
  const std::string id = sent->id;
  auto status = [&] {
    auto m = store::load_message(*a.client->store, id);
    return m && *m ? (*m)->status : std::string();
  };
  ASSERT_TRUE(eventually([&] { return status() == "delivered"; }));
  EXPECT_TRUE(stored(b, id));
  EXPECT_EQ(notes_->shown.entries().size(), 1u);
  ASSERT_TRUE(run(*b.client, messaging::mark_read(*account(*b.client).messaging, a.user())));
  EXPECT_TRUE(eventually([&] { return status() == "read"; }));
}

// An admin's rename and a member's leave are made from the same stored state,
// so both carry the next version. The admin's send is held at the server until
// the leave is committed: each device then receives the other's change second.
TEST_F(EnvelopeTest, ALeaveThatCrossesAnAdminsChangeIsKeptAndTheLeaversJoinRequestHeard) {
  const auto members = group_of({"a", "b"});
  Device& a = *members[0];
  Device& b = *members[1];
  const proto::GroupState state = group_state(a);

  server_.set_request_fault("send", testserver::RequestFault::held);
  proto::GroupPatch rename;
  rename.name = "Yeni ad";
  ASSERT_TRUE(run(*a.client, groups::apply_group_patch(*account(*a.client).groups, GROUP, rename)));
  ASSERT_TRUE(run(*b.client, groups::leave_group(*account(*b.client).groups, GROUP)));
  server_.set_request_fault("send", testserver::RequestFault::none);
  server_.release_held();

  ASSERT_TRUE(eventually([&] { return group_state(a).members.size() == 1; })) << "the leave was lost";
  const proto::GroupState kept = group_state(a);
  EXPECT_EQ(kept.name, "Yeni ad");  // the admin's own change stays
  EXPECT_EQ(kept.version, 4u);
  EXPECT_EQ(kept.members.front().user, a.user());
  settled(b);
  auto left = store::load_contact(*b.client->store, GROUP);
  ASSERT_TRUE(left && *left);
  EXPECT_TRUE((*left)->group->left);

  send(b, a, pl::JoinRequest{GROUP, state.invite->token});
  ASSERT_TRUE(eventually([&] {
    auto c = store::load_contact(*a.client->store, GROUP);
    const auto& requests = c && *c ? (*c)->group->requests : std::vector<store::JoinReq>{};
    return requests.size() == 1 && requests.front().user == b.user();
  })) << "a listed member's request is turned away";
}

// The other order, on a third member's device: the leave reaches c before the
// admin's rename it crossed, which still lists the leaver. c takes the rename
// with the leave on top, and every device ends at the same state.
TEST_F(EnvelopeTest, AnAdminsChangeThatCrossesALeaveReachesAMemberWhoHadTheLeaveFirst) {
  const auto members = group_of({"a", "l", "c"});
  Device& a = *members[0];
  Device& l = *members[1];
  Device& c = *members[2];

  // Only a's sends are held: the rename's first, and the next behind it.
  server_.set_request_fault("send", testserver::RequestFault::held, a.me.device_id);
  proto::GroupPatch rename;
  rename.name = "Yeni ad";
  ASSERT_TRUE(run(*a.client, groups::apply_group_patch(*account(*a.client).groups, GROUP, rename)));
  ASSERT_TRUE(run(*l.client, groups::leave_group(*account(*l.client).groups, GROUP)));
  ASSERT_TRUE(eventually([&] { return group_state(c).members.size() == 2; }));
  ASSERT_EQ(group_state(c).name, "Grup") << "the rename was not held";

  server_.set_request_fault("send", testserver::RequestFault::none, a.me.device_id);
  server_.release_held();
  ASSERT_TRUE(eventually([&] { return group_state(c).name == "Yeni ad"; })) << "the rename was refused as stale";
  ASSERT_TRUE(eventually([&] { return group_state(a).members.size() == 2; }));
  const proto::GroupState on_c = group_state(c);
  EXPECT_EQ(on_c, group_state(a));
  EXPECT_EQ(on_c.version, 4u);
  ASSERT_EQ(on_c.members.size(), 2u);
  EXPECT_EQ(on_c.members[0].user, a.user());
  EXPECT_EQ(on_c.members[1].user, c.user());
  settled(l);
  auto left = store::load_contact(*l.client->store, GROUP);
  ASSERT_TRUE(left && *left);
  EXPECT_TRUE((*left)->group->left);
}

}  // namespace
}  // namespace lumbrio::client::testing::envelope_test
