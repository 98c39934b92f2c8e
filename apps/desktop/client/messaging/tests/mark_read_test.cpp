// Reading a conversation: its unread state, and the read receipts its
// authors get, end to end through the loopback server.
#include "apps/desktop/client/messaging/mark_read.h"

#include "apps/desktop/client/messaging/messaging.h"
#include "apps/desktop/client/messaging/messaging_log.h"
#include "apps/desktop/client/messaging/receipts.h"
#include "apps/desktop/client/people/tests/offline_account.h"
#include "apps/desktop/client/session/conn_status.h"
#include "proto/payload.h"

namespace lumbrio::client::testing {
namespace {

// The id doubles as the body and every message has the same time, because only the id and the
// author matter to receipts. No sender means there is no author to send one to.
store::ChatMessage from(const std::string& id, const std::string& conv, std::optional<std::string> sender) {
  store::ChatMessage m;
  m.id = id;
  m.conv = conv;
  m.body = id;
  m.ts = 1;
  m.status = "received";
  m.sender = std::move(sender);
  return m;
}

class MarkReadTest : public OfflineAccountTest {
 protected:
  MarkReadTest() : OfflineAccountTest(false) {}

  std::vector<std::string> event_names() const {
    std::vector<std::string> out;
    for (const auto& e : events_->log.entries()) out.push_back(e.name);
    return out;
  }
  // Unwraps the load and the optional record without a check, so it may be called only for a
  // contact the test has saved.
  store::Contact stored(const std::string& id) { return **store::load_contact(store(), id); }
  Result<void> mark_read(const std::string& conv) {
    return run(*client_, messaging::mark_read(*account(*client_).messaging, conv));
  }
};

TEST_F(MarkReadTest, ChangesOnlyWhatIsSet) {
  // A conversation without a record is a success with nothing to do, not an error.
  EXPECT_TRUE(mark_read("u-none")) << "no record";
  store::Contact quiet;
  quiet.user_id = "u-quiet";
  save(quiet);
  EXPECT_TRUE(mark_read("u-quiet"));
  // The log covers both reads so far: neither the missing record nor the quiet one may emit.
  EXPECT_TRUE(event_names().empty()) << "nothing unread, no flag";

  store::Contact flagged;
  flagged.user_id = "u-flag";
  flagged.mentioned = true;
  flagged.marked_unread = true;
  save(flagged);
  EXPECT_TRUE(mark_read("u-flag"));
  EXPECT_FALSE(stored("u-flag").mentioned) << "the mark and the mention go together";
  EXPECT_FALSE(stored("u-flag").marked_unread);
  EXPECT_TRUE(mark_read("u-flag"));
  // Both reads of "u-flag" are in this log. The first clears the two flags and emits one
  // "contact"; the second finds nothing set and adds none.
  EXPECT_EQ(event_names(), (std::vector<std::string>{"contact"})) << "then nothing is left to change";
}

TEST_F(MarkReadTest, AFailedReadReceiptIsADebugLine) {
  LineCapture lines(messaging::log());
  // The expected line is written at debug level, which the logger would drop at info. The logger
  // outlives this test, so the level is put back at the end.
  messaging::log().set_level(spdlog::level::debug);
  store::Contact peer;
  peer.user_id = "u-x";
  peer.unread_ids = {"m1"};
  save(peer);
  // The read itself succeeds and the unread ids are cleared although the receipt cannot be sent.
  // The failure shows only in the log, possibly after mark_read has returned, hence the wait.
  EXPECT_TRUE(mark_read("u-x"));
  EXPECT_TRUE(stored("u-x").unread_ids.empty());
  EXPECT_TRUE(eventually([&] { return lines.holds("okundu bilgisi gönderilemedi: kayıt yok"); }));
  messaging::log().set_level(spdlog::level::info);
}

// One online account per user; each records the receipts it decrypts.
struct Peer {
  Me me;
  std::shared_ptr<Client> client;
  // Shared with the client's message handler, which keeps its own reference and so does not depend
  // on the Peer's lifetime.
  std::shared_ptr<Notebook<proto::payload::Receipt>> receipts = std::make_shared<Notebook<proto::payload::Receipt>>();
  const std::string& user() const { return me.user_id; }
};

class ReceiptsTest : public ClientTest {
 protected:
  ReceiptsTest() {
    // Both intervals are far longer than a test run, so neither timer fires in the middle of one.
    timings_.idle = std::chrono::hours(24);
    timings_.ping_interval = std::chrono::hours(24);
    server_.start();
  }

  // Registers a user, opens its client and waits until it is online. The handler and the event
  // recorder are members of the fixture and are replaced for each peer, so they must be set before
  // open(). The reference returned stays valid as more peers are added, because the vector holds
  // pointers.
  Peer& peer(const std::string& profile) {
    auto p = std::make_unique<Peer>();
    p->me = register_at(server_, profile);
    make_handler_ = decrypting_into([receipts = p->receipts](const proto::InEnvelope&, SecretBytes plaintext) {
      auto payload = proto::json::from_json<proto::Payload>(plaintext.view());
      // Payloads that do not parse or are not receipts are passed over, so the notebook holds
      // receipts alone.
      if (payload && std::holds_alternative<proto::payload::Receipt>(*payload))
        receipts->add(std::get<proto::payload::Receipt>(*payload));
    });
    events_ = std::make_shared<RecordingEvents>();
    p->client = open(profile);
    EXPECT_TRUE(wait_conn(*events_, conn_status::ONLINE));
    peers_.push_back(std::move(p));
    return *peers_.back();
  }

  Result<void> mark_read(Peer& on, const std::string& conv) {
    return run(*on.client, messaging::mark_read(*account(*on.client).messaging, conv));
  }
  // A failed ASSERT in these helpers leaves the helper but not the test that called it.
  void save(Peer& on, const store::Contact& c) { ASSERT_TRUE(store::save_contact(*on.client->store, c)); }
  void save(Peer& on, const store::ChatMessage& m) { ASSERT_TRUE(store::insert_message(*on.client->store, m)); }
  // Stores a fresh Settings record, so every other setting goes back to its default.
  void set_read_receipts(Peer& on, bool on_off) {
    store::Settings s;
    s.read_receipts = on_off;
    ASSERT_TRUE(store::kv_put(*on.client->store, store::kv_keys::SETTINGS, s));
  }
  // A delivered receipt for `id` sent after everything before it, and arrived.
  void marker(Peer& from, Peer& to, const std::string& id) {
    run(*from.client, messaging::send_delivered_receipt(account(*from.client).devices, to.user(), id));
    // The ids must equal the marker's exactly; a receipt that merely contains the id among others
    // does not end the wait.
    ASSERT_TRUE(to.receipts->wait_count([&](const proto::payload::Receipt& r) { return r.ids == std::vector{id}; }));
  }

  testserver::TestServer server_;
  // Declared after the server and so destroyed before it: the peers let go of their clients while
  // the server still exists.
  std::vector<std::unique_ptr<Peer>> peers_;
};

TEST_F(ReceiptsTest, ThreeUnreadMessagesGoInOneReceipt) {
  Peer& reader = peer("r");
  Peer& author = peer("w");
  store::Contact chat;
  chat.user_id = author.user();
  chat.unread_ids = {"m1", "m2", "m3"};
  save(reader, chat);
  ASSERT_TRUE(mark_read(reader, author.user()));
  // Waiting for the read receipt before sending the marker settles their order. The marker then
  // shows that no further receipt, such as one per message, came between them.
  ASSERT_TRUE(author.receipts->wait_count([](const auto&) { return true; }));
  marker(reader, author, "after");
  // True marks a read receipt and false a delivered one: the three ids share one entry, and the
  // marker follows.
  EXPECT_EQ(author.receipts->entries(),
            (std::vector<proto::payload::Receipt>{{{"m1", "m2", "m3"}, true}, {{"after"}, false}}));
}

TEST_F(ReceiptsTest, NoReadReceiptsWhileSwitchedOff) {
  Peer& reader = peer("r");
  Peer& author = peer("w");
  set_read_receipts(reader, false);
  store::Contact chat;
  chat.user_id = author.user();
  chat.unread_ids = {"m1"};
  save(reader, chat);
  ASSERT_TRUE(mark_read(reader, author.user()));
  // The setting holds back the receipt only; the reader's own unread state is cleared all the
  // same.
  auto cleared = store::load_contact(*reader.client->store, author.user());
  EXPECT_TRUE((*cleared)->unread_ids.empty());
  marker(reader, author, "after");
  // There is no read receipt to wait for, so the marker does the proving: had one been sent ahead
  // of it, the list would have two entries.
  EXPECT_EQ(author.receipts->entries(), (std::vector<proto::payload::Receipt>{{{"after"}, false}}));
}

TEST_F(ReceiptsTest, GroupReceiptsGoToEachAuthorWhateverTheSetting) {
  Peer& reader = peer("r");
  Peer& b = peer("b");
  Peer& c = peer("c");
  set_read_receipts(reader, false);
  const std::string group = "g_0123456789abcdef0123456789abcdef";
  store::Contact chat;
  chat.user_id = group;
  chat.group.emplace();
  chat.group->state.id = group;
  for (const Peer* p : {&reader, &b, &c}) {
    proto::GroupMember m;
    m.user = p->user();
    chat.group->state.members.push_back(m);
  }
  // Five unread ids but only three to answer: "gone" has no stored message and "own" has no
  // sender. The rest are split by author in their unread order, so b gets one receipt for m1 and
  // m3 and c gets one for m2.
  chat.unread_ids = {"m1", "m2", "gone", "m3", "own"};
  save(reader, chat);
  save(reader, from("m1", group, b.user()));
  save(reader, from("m2", group, c.user()));
  save(reader, from("m3", group, b.user()));
  save(reader, from("own", group, std::nullopt));
  ASSERT_TRUE(mark_read(reader, group));
  ASSERT_TRUE(b.receipts->wait_count([](const auto&) { return true; }));
  ASSERT_TRUE(c.receipts->wait_count([](const auto&) { return true; }));
  // Each author gets its own marker, since the arrival of one says nothing about the other's
  // receipts.
  marker(reader, b, "after");
  marker(reader, c, "after");
  EXPECT_EQ(b.receipts->entries(), (std::vector<proto::payload::Receipt>{{{"m1", "m3"}, true}, {{"after"}, false}}));
  EXPECT_EQ(c.receipts->entries(), (std::vector<proto::payload::Receipt>{{{"m2"}, true}, {{"after"}, false}}));
}

}  // namespace
}  // namespace lumbrio::client::testing
