// Chat-list lines after changes, local system messages, and the events an
// active and a background account send for them.
#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/messaging/system_messages.h"

#include "apps/desktop/client/people/emit_contact.h"
#include "apps/desktop/client/people/tests/offline_account.h"

namespace lumbrio::client::testing::system_messages_test {
namespace {

using messaging::SysEvent;

// Every id it makes is the same.
class RepeatingRandom final : public Random {
 public:
  // Constant bytes make two generated ids collide on purpose, which is how a test below gets a
  // duplicate message.
  void fill(std::span<std::uint8_t> out) override { std::fill(out.begin(), out.end(), std::uint8_t{0x5a}); }
};

// The direction decides the status: own messages are "sent", others "received". The body carries
// the id, so a preview shows which message it came from.
store::ChatMessage text(std::string id, std::int64_t ts, bool from_me) {
  store::ChatMessage m;
  m.id = std::move(id);
  m.conv = "u-x";
  m.body = "metin " + m.id;
  m.ts = ts;
  m.from_me = from_me;
  m.status = from_me ? "sent" : "received";
  return m;
}

// Connection events are left out because they don't depend on the calls under test; the order of
// the rest is kept.
std::vector<std::string> names(const std::vector<Event>& events) {
  std::vector<std::string> out;
  for (const auto& e : events)
    if (e.name != "conn") out.push_back(e.name);
  return out;
}

class SystemMessagesTest : public OfflineAccountTest {
 protected:
  std::optional<store::Contact> contact(const std::string& id) { return *store::load_contact(store(), id); }
};

TEST_F(SystemMessagesTest, RefreshTakesTheNewestMessageAndKeepsTheTimeWhenNoneIsLeft) {
  save(text("m1", 10, false));
  save(text("m2", 20, true));
  ASSERT_TRUE(messaging::refresh_preview(*client_, "u-x"));
  auto c = contact("u-x");
  ASSERT_TRUE(c);
  // m2 wins with the later time, 20 against 10, and brings its direction along.
  EXPECT_EQ(c->last_body, "metin m2");
  EXPECT_EQ(c->last_ts, 20);
  EXPECT_TRUE(c->last_from_me);
  // With both messages gone the second refresh has nothing to preview: the body is cleared, while
  // the time 20 and the direction of m2 stay as they were.
  for (const char* id : {"m1", "m2"}) ASSERT_TRUE(store::delete_message(store(), id));
  ASSERT_TRUE(messaging::refresh_preview(*client_, "u-x"));
  c = contact("u-x");
  EXPECT_EQ(c->last_body, std::nullopt);
  EXPECT_EQ(c->last_ts, 20);
  EXPECT_TRUE(c->last_from_me);
  // One event for each refresh, also for the one that found no message.
  EXPECT_EQ(names(events_->log.entries()), (std::vector<std::string>{"contact", "contact"}));
}

TEST_F(SystemMessagesTest, SystemMessageKeepsItsTimeNeverExpiresAndAnnouncesItselfOnce) {
  // Declared before the client, so it outlives the client whose environment points to it.
  RepeatingRandom random;
  ClientEnv env = this->env();
  env.random = &random;
  // A bare session over its own store: no tasks, no identity.
  auto made = std::make_shared<Client>(env, Client::Parts{.profile_dir = folder("s"),
                                                          .profile = "s",
                                                          .store = raw_store("s"),
                                                          .e2ee = std::nullopt,
                                                          .me = std::nullopt});
  Client& client = *made;
  store::Contact timed;
  timed.user_id = "u-x";
  // The chat has a 60-second timer, so an empty expires_at below proves that system messages are
  // exempt from it, not merely that no timer was set.
  timed.disappear = 60;
  ASSERT_TRUE(store::save_contact(*client.store, timed));
  const SysEvent event{.t = "timer", .by = "u-x", .secs = 60};
  ASSERT_TRUE(messaging::add_system_message(client, "u-x", event, 1234));
  // The same random bytes give the same id again. The call still succeeds, but adds no second row.
  ASSERT_TRUE(messaging::add_system_message(client, "u-x", event, 1234));
  auto stored = store::load_messages_before(*client.store, "u-x", std::nullopt, 10);
  ASSERT_TRUE(stored);
  // Stops the test before front() if the list is empty; the limit of 10 leaves room for a
  // duplicate to show up.
  ASSERT_EQ(stored->size(), 1u);
  const store::ChatMessage& m = stored->front();
  // Byte 6 turns from 5a into 4a for the version, and byte 8 from 5a into 9a for the variant; the
  // other bytes stay as filled.
  EXPECT_EQ(m.id, "5a5a5a5a5a5a4a5a9a5a5a5a5a5a5a5a") << "a version 4 UUID";
  EXPECT_EQ(m.ts, 1234);
  EXPECT_EQ(m.kind, "system");
  EXPECT_EQ(m.status, "received");
  EXPECT_EQ(m.expires_at, std::nullopt);
  EXPECT_EQ(SysEvent::parse(m.body), event);
  // The repeated call sends no second "message", but its chat line is announced again, hence two
  // "contact" events.
  EXPECT_EQ(names(events_->log.entries()), (std::vector<std::string>{"message", "contact", "contact"}));
  auto c = store::load_contact(*client.store, "u-x");
  // The contact has no name, so its id is the label, and 60 seconds come out as one minute.
  EXPECT_EQ((*c)->last_body, "u-x kaybolan mesajları açtı: 1 dk");
}

TEST_F(SystemMessagesTest, BackgroundAccountSaysOnlyAccounts) {
  events_ = std::make_shared<RecordingEvents>();
  auto client = open("b");  // without an identity: no connection events
  const store::ChatMessage m = text("m1", 10, false);
  store::Contact c;
  c.user_id = "u-x";
  client->active = false;
  messaging::emit_message(*client, "message", m);
  messaging::emit_message(*client, "msgupdate", m);
  messaging::emit_status(*client, m);
  people::emit_contact(*client, c);
  messaging::emit_signal(*client, "stories");
  messaging::emit_typing(*client, "u-x", std::nullopt);
  messaging::emit_progress(*client, "m1", "u-x", 1, 2);
  // Seven calls leave two events. Status, typing and the like of a background account are dropped,
  // not kept for later: none of them appears once the account is active.
  EXPECT_EQ(names(events_->log.entries()), (std::vector<std::string>{"accounts", "accounts"}));
  client->active = true;
  messaging::emit_status(*client, m);
  messaging::emit_typing(*client, "u-x", std::nullopt);
  messaging::emit_progress(*client, "m1", "u-x", 1, 2);
  auto all = events_->log.entries();
  // Cuts off the two "accounts" entries just checked. The fixed count holds only because this
  // account sends no connection events.
  all.erase(all.begin(), all.begin() + 2);
  // A typing event without a user carries an explicit null instead of leaving the key out.
  EXPECT_EQ(all, (std::vector<Event>{{"status", R"({"id":"m1","conv":"u-x","status":"received","ts":10})"},
                                     {"typing", R"({"conv":"u-x","user":null})"},
                                     {"progress", R"({"id":"m1","conv":"u-x","done":1,"total":2})"}}));
}

}  // namespace
}  // namespace lumbrio::client::testing::system_messages_test
