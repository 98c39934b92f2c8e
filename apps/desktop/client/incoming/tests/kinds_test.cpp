// The text and receipt handlers over an offline account's store.
#include "apps/desktop/client/incoming/message_kinds.h"

#include "apps/desktop/client/incoming/new_message.h"
#include "apps/desktop/client/incoming/tests/offline_incoming.h"
#include "apps/desktop/client/messaging/message_id.h"
#include "apps/desktop/client/scheduled/schedule_message.h"

#include <algorithm>
#include <limits>

namespace lumbrio::client::testing::kinds_test {
namespace {

namespace pl = proto::payload;

const std::string GROUP = "g_0123456789abcdef0123456789abcdef";

struct ExpiryCase {
  const char* proves;
  std::optional<std::uint32_t> ttl;
  std::int64_t ts;
  std::optional<std::int64_t> expected;
};

TEST(Expiry, ByTtlAndSaturating) {
  constexpr auto LAST = std::numeric_limits<std::int64_t>::max();
  const ExpiryCase cases[] = {
      {"no ttl: kept", std::nullopt, 1000, std::nullopt},
      {"ttl 0: kept", 0, 1000, std::nullopt},
      {"above the largest: kept", incoming::MAX_TTL_SECS + 1, 1000, std::nullopt},
      {"a minute", 60, 1000, 61'000},
      {"a server time near the end saturates", incoming::MAX_TTL_SECS, LAST - 5, LAST},
  };
  for (const auto& c : cases) EXPECT_EQ(incoming::expiry_of(c.ttl, c.ts), c.expected) << c.proves;
}

class KindsTest : public OfflineIncomingTest {
 protected:
  KindsTest() {
    store::Contact g = group_record(GROUP, {me_.user_id, "u-b", "u-c"});
    g.group->state.members[2].muted_until = now() + 60'000;
    EXPECT_TRUE(store::save_contact(store(), g));
  }
  std::optional<store::ChatMessage> stored(const std::string& id) {
    auto m = store::load_message(store(), id);
    EXPECT_TRUE(m);
    return m ? *m : std::nullopt;
  }
  Result<> text(const incoming::EnvelopeContext& ctx, pl::Text t) {
    return run(*client_, incoming::handle_text(in(), ctx, std::move(t)));
  }
  Result<> receipt(const std::string& from, std::vector<std::string> ids, bool read, bool from_me = false) {
    return run(*client_, incoming::handle_receipt(in(), this->from(from, from_me), pl::Receipt{std::move(ids), read}));
  }
};

pl::Text text_to(const std::string& id, const std::string& to, std::optional<std::uint32_t> ttl = std::nullopt) {
  pl::Text t = text_payload(id, to);
  t.ttl = ttl;
  return t;
}

TEST_F(KindsTest, TextIsStoredOrIgnored) {
  struct Case {
    const char* proves;
    std::string sender;
    bool from_me;
    pl::Text payload;
    std::int64_t age_ms;
    bool kept;
  };
  const Case cases[] = {
      {"a one-to-one text", "u-b", false, text_to("t1", "u-a"), 0, true},
      {"ttl 60 sent two minutes ago has expired", "u-b", false, text_to("t2", "u-a", 60), 120'000, false},
      {"ttl 0 is kept without expiry however old", "u-b", false, text_to("t3", "u-a", 0), 120'000, true},
      {"the user's own device writing to the user", me_.user_id, true, text_to("t4", me_.user_id), 0, false},
      {"a group member who may post", "u-b", false, text_to("t5", GROUP), 0, true},
      {"a muted group member", "u-c", false, text_to("t6", GROUP), 0, false},
      {"not a member of the group", "u-x", false, text_to("t7", GROUP), 0, false},
      {"the user's own device in the group", me_.user_id, true, text_to("t8", GROUP), 0, true},
  };
  for (const auto& c : cases) {
    auto ctx = from(c.sender, c.from_me);
    ctx.ts -= c.age_ms;
    ASSERT_TRUE(text(ctx, c.payload)) << c.proves;
    EXPECT_EQ(stored(c.payload.id).has_value(), c.kept) << c.proves;
  }
  EXPECT_FALSE(stored("t3")->expires_at);
  EXPECT_EQ(stored("t5")->sender, "u-b");
  const auto own = *stored("t8");
  EXPECT_TRUE(own.from_me);
  EXPECT_EQ(own.status, "sent");
  EXPECT_FALSE(own.sender);
  EXPECT_EQ(own.receipts, (std::map<std::string, std::uint8_t>{{"u-b", 0}, {"u-c", 0}}));
}

TEST_F(KindsTest, TextKeepsItsFirst16000CharactersAndAShortSnippet) {
  auto t = text_to("long", "u-a", 60);
  t.body = std::string(4000, 'a') + std::string(16000, 'b');
  t.reply = proto::Reply{"q", "u-a", std::string(300, 's')};
  t.ch = "kanal";  // a channel means nothing outside a group
  ASSERT_TRUE(text(from("u-b"), t));
  const auto m = *stored("long");
  EXPECT_EQ(m.body, std::string(4000, 'a') + std::string(12000, 'b'));
  EXPECT_EQ(m.reply->snippet, std::string(200, 's'));
  EXPECT_FALSE(m.ch);
  EXPECT_EQ(m.expires_at, from("u-b").ts + 60'000);
  EXPECT_EQ(m.status, "received");
}

TEST_F(KindsTest, ReceiptsMoveOwnMessagesForward) {
  auto own = [&](const std::string& id, const std::string& conv) {
    auto m = incoming::new_chat_message(id, conv, true, "x", now(), "text");
    if (conv == GROUP) m.receipts = {{"u-b", 0}, {"u-c", 0}};
    ASSERT_TRUE(store::insert_message(store(), m));
  };
  own("p1", "u-b");
  own("g1", GROUP);
  struct Step {
    const char* proves;
    std::string from;
    std::string id;
    bool read;
    std::string p1;
    std::string g1;
  };
  const Step steps[] = {
      {"read before delivered moves straight to read", "u-b", "p1", true, "read", "sent"},
      {"a later delivered does not move it back", "u-b", "p1", false, "read", "sent"},
      {"one member's delivered is not the group's", "u-b", "g1", false, "read", "sent"},
      {"the last member's delivered is", "u-c", "g1", false, "read", "delivered"},
      {"one member's read is not the group's", "u-b", "g1", true, "read", "delivered"},
      {"a receipt for another peer's chat is skipped", "u-c", "p1", false, "read", "delivered"},
      {"every member read", "u-c", "g1", true, "read", "read"},
  };
  for (const auto& s : steps) {
    ASSERT_TRUE(receipt(s.from, {s.id, "missing"}, s.read)) << s.proves;
    EXPECT_EQ(stored("p1")->status, s.p1) << s.proves;
    EXPECT_EQ(stored("g1")->status, s.g1) << s.proves;
  }
  EXPECT_EQ(stored("g1")->receipts, (std::map<std::string, std::uint8_t>{{"u-b", 2}, {"u-c", 2}}));
  EXPECT_EQ(events_named("status"), 3u);
}

TEST_F(KindsTest, AReceiptFromTheUsersOwnDeviceIsIgnored) {
  auto m = incoming::new_chat_message("p2", "u-b", true, "x", now(), "text");
  ASSERT_TRUE(store::insert_message(store(), m));
  ASSERT_TRUE(receipt(me_.user_id, {"p2"}, true, true));
  EXPECT_EQ(stored("p2")->status, "sent");
}

TEST_F(KindsTest, PeersPlannedCallsNeverTakeTheUsersReminders) {
  auto& schedules = *in().schedules;
  const std::int64_t later = now() + 3'600'000;
  for (int i = 0; i < 500; ++i) {
    pl::Text t = text_payload(messaging::new_message_id(client_->random), me_.user_id, "arama");
    t.x.emplace();
    t.x->plan = proto::CallPlan{later + i, false};
    ASSERT_TRUE(text(from("u-b"), std::move(t)));
  }
  auto list = scheduled::load_reminders(store());
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), scheduled::PEER_PLAN_REMINDERS_PER_CONV) << "one conversation's plans are capped";
  EXPECT_TRUE(std::all_of(list->begin(), list->end(), [](const auto& r) { return r.incoming && r.call; }));

  // The user's own room is whole.
  for (std::size_t i = 0; i < scheduled::REMINDERS_MAX; ++i) {
    scheduled::Reminder own{.id = "own-" + std::to_string(i), .conv = "u-b", .at = later, .text = "benim"};
    ASSERT_TRUE(run(*client_, scheduled::add_reminder(schedules, own))) << i;
  }
  scheduled::Reminder one_more{.id = "own-extra", .conv = "u-b", .at = later, .text = "benim"};
  auto refused = run(*client_, scheduled::add_reminder(schedules, one_more));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "çok fazla hatırlatıcı var");

  // A user's reminder of a planned message replaces the peer's; the peer's never replaces it.
  const std::string planned = list->front().id;
  scheduled::Reminder mine{.id = planned, .conv = "u-b", .at = later, .text = "kendi notum"};
  ASSERT_TRUE(run(*client_, scheduled::change_reminders(schedules, [](auto& all) -> Result<void> {
    std::erase_if(all, [](const scheduled::Reminder& r) { return r.id == "own-0"; });  // room for it
    return {};
  })));
  ASSERT_TRUE(run(*client_, scheduled::add_reminder(schedules, mine)));
  scheduled::Reminder theirs{.id = planned, .conv = "u-b", .at = later, .text = "arama", .call = true, .incoming = true};
  ASSERT_TRUE(run(*client_, scheduled::add_reminder(schedules, theirs)));
  list = scheduled::load_reminders(store());
  const auto kept = std::find_if(list->begin(), list->end(), [&](const auto& r) { return r.id == planned; });
  ASSERT_NE(kept, list->end());
  EXPECT_EQ(kept->text, "kendi notum");
  EXPECT_FALSE(kept->incoming);
}

TEST_F(KindsTest, ResetsFromTwoUsersWithTheSameDeviceIdBothResend) {
  const std::vector<std::string> peers{"u-b", "u-c"};
  for (const auto& peer : peers) {
    auto m = incoming::new_chat_message("to-" + peer, peer, true, "x", now(), "text");
    ASSERT_TRUE(store::insert_message(store(), m));
  }
  for (const auto& peer : peers) {
    incoming::EnvelopeContext ctx = from(peer);
    ctx.from_device = "d-1";  // device ids are unique only within a user
    ASSERT_TRUE(run(*client_, incoming::handle_session_reset(in(), ctx, pl::SessionReset{})));
  }
  std::vector<std::string> queued_for;
  for (const auto& row : outbox()) queued_for.push_back(row.peer);
  EXPECT_EQ(queued_for, peers);
}

}  // namespace
}  // namespace lumbrio::client::testing::kinds_test
