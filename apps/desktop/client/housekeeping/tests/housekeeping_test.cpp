// The housekeeping of an offline account on the manual clock: passes run
// directly once the account's own loop sleeps after its first (empty) pass,
// and the loop itself for the pacing and the stop.
#include "apps/desktop/client/housekeeping/housekeeping.h"

#include "apps/desktop/client/housekeeping/housekeeping_log.h"
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/messaging/message_id.h"
#include "apps/desktop/client/people/tests/offline_account.h"
#include "apps/desktop/client/stories/story_file.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/expired_messages.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/outbox.h"
#include "apps/desktop/store/sqlite.h"
#include "tests/support/client_fixture.h"

#include <filesystem>

namespace lumbrio::client::testing {
namespace {

using housekeeping::HOUSEKEEPING_PAUSE;
using scheduled::Reminder;
using scheduled::Scheduled;

constexpr std::int64_t HOUR_MS = 3'600'000;

Scheduled scheduled_text(std::string id, std::string conv, std::string body, std::int64_t at) {
  Scheduled s;
  s.id = std::move(id);
  s.conv = std::move(conv);
  s.body = std::move(body);
  s.at = at;
  return s;
}

Reminder reminder(std::string id, std::int64_t at, std::string text, bool call = false) {
  Reminder r;
  r.id = std::move(id);
  r.conv = "u-1";
  r.at = at;
  r.text = std::move(text);
  r.call = call;
  return r;
}

store::Story story(std::string id, std::int64_t ts) {
  store::Story s;
  s.id = std::move(id);
  s.author = "u-1";
  s.ts = ts;
  return s;
}

// Records each notice as "title | body", so one comparison covers the wording, the number and the
// order of what was shown.
class Notes final : public Notifier {
 public:
  void notify_for_account(Client&, std::string_view title, std::string_view body, NoticeKind) override {
    shown.add(std::string(title) + " | " + std::string(body));
  }
  Notebook<std::string> shown;
};

// Offers two ways to reach a pass: pass() runs one directly at the current clock time, and
// advancing the clock by the pause wakes the account's own loop. Tests that only care about
// results use the first, tests of pacing and leaving the second.
class HousekeepingTest : public ClientTest {
 protected:
  // Opening comes last: once it returns, the loop sleeps on the manual clock, so what a test saves
  // stays untouched until it calls pass() or advances the time.
  HousekeepingTest() {
    notifier_ = notes_;
    register_offline("a");
    client_ = open("a");  // which waits for the first pass, on the empty store
  }

  store::Store& store() { return *client_->store; }
  std::int64_t now() const { return clock_->now_ms(); }
  // Hands out the account's own shared states, so a direct pass takes the same locks as the loop.
  housekeeping::HousekeepingStates states() {
    Account& a = account(*client_);
    return {a.messaging, a.stories, a.schedules};
  }
  void pass() { run(*client_, housekeeping::housekeeping_pass(states())); }

  // A received message of `conv`, expiring at `expires`.
  std::string message(const std::string& conv, std::optional<std::int64_t> expires) {
    store::ChatMessage m;
    m.id = messaging::new_message_id(system_random());
    m.conv = conv;
    m.ts = now() - 1000;
    m.status = "received";
    m.body = "kaybolacak";
    // Without a value the message has no expiry.
    m.expires_at = expires;
    EXPECT_TRUE(store::insert_message(store(), m));
    return m.id;
  }
  // The limit is far above the 1200 rows used here, so the count is not cut off the way a pass is
  // at 500. It is taken at the current clock time, so advancing the clock can make more rows due.
  std::size_t expired_left() { return store::select_expired_messages(store(), now(), 100'000)->size(); }
  bool stored(const std::string& id) { return store::load_message(store(), id)->has_value(); }
  // The log keeps growing through a test, so a count after a second pass includes the events of
  // the first.
  std::vector<Event> events(std::string_view name) {
    std::vector<Event> found;
    for (auto& e : events_->log.entries())
      if (e.name == name) found.push_back(e);
    return found;
  }
  // ASSERT_TRUE needs a function returning void, and its failure leaves only this helper, not the
  // test that called it.
  void save(const std::vector<Scheduled>& list) { ASSERT_TRUE(scheduled::save_scheduled(*client_, list)); }
  void save(const std::vector<Reminder>& list) { ASSERT_TRUE(scheduled::save_reminders(*client_, list)); }

  std::shared_ptr<Notes> notes_ = std::make_shared<Notes>();
  std::shared_ptr<Client> client_;
};

TEST_F(HousekeepingTest, TwelveHundredExpiredGoInThreePacedPasses) {
  // An expiry equal to the current time is already due, so all 1200 can go from the start.
  for (int i = 0; i < 1200; ++i) message("u-peer", now());
  std::size_t before = 1200;
  // Each pass takes at most 500: 1200 leaves 700, then 200, and the third pass removes the last
  // 200.
  for (std::size_t left : {700u, 200u, 0u}) {
    // Stops at 14,999 ms of the 15,000, so the loop must still be asleep. The next advance
    // supplies the missing millisecond.
    clock_->advance(HOUSEKEEPING_PAUSE - std::chrono::milliseconds(1));
    EXPECT_EQ(expired_left(), before) << "no pass before the pause is over";
    clock_->advance(std::chrono::milliseconds(1));
    // The loop sleeps again only after its pass has ended, so waiting for that keeps the count
    // below from racing the deletions.
    ASSERT_TRUE(wait_sleeping(*clock_, HOUSEKEEPING_PAUSE));
    EXPECT_EQ(expired_left(), left);
    before = left;
  }
}

TEST_F(HousekeepingTest, EachConversationLearnsOnlyOfItsOwnRemovals) {
  std::map<std::string, std::vector<std::string>> gone;
  std::map<std::string, std::string> kept;
  for (const std::string conv : {"u-1", "u-2", "g_0123456789abcdef0123456789abcdef"}) {
    // The bounds are tight: an expiry at the current time goes, and one a millisecond later stays.
    gone[conv] = {message(conv, now() - 5), message(conv, now())};
    kept[conv] = message(conv, now() + 1);
    store::Contact c;
    c.user_id = conv;
    // The surviving id sits between the two removed ones, so unread ids have to be taken out by
    // value, not cut as a range.
    c.unread_ids = {gone[conv][0], kept[conv], gone[conv][1]};
    ASSERT_TRUE(store::save_contact(store(), c));
  }
  // One with its sealed file, the others without one to remove.
  const auto file = *media::attachment_file_path(client_->profile_dir, gone["u-1"][0]);
  ASSERT_TRUE(media::replace_file(file, std::vector<std::uint8_t>{1, 2, 3}));

  pass();
  EXPECT_FALSE(std::filesystem::exists(file));
  const auto removed = events("msgremoved");
  // One event per conversation, not one per message: six removals make three events.
  ASSERT_EQ(removed.size(), 3u);
  for (const auto& [conv, ids] : gone) {
    const std::string expected = R"({"conv":")" + conv + R"(","ids":[")" + ids[0] + R"(",")" + ids[1] + R"("]})";
    // Matches whole payloads without relying on the order of the conversations. With the total of
    // three, exactly one match each also rules out ids sent to the wrong chat.
    EXPECT_EQ(std::count_if(removed.begin(), removed.end(), [&](const Event& e) { return e.payload == expected; }), 1)
        << conv;
    EXPECT_FALSE(stored(ids[0]) || stored(ids[1])) << conv;
    EXPECT_TRUE(stored(kept[conv])) << conv;
    EXPECT_EQ((**store::load_contact(store(), conv)).unread_ids, std::vector<std::string>{kept[conv]}) << conv;
  }
  EXPECT_GE(events("contact").size(), 3u) << "every chat-list line refreshed";
}

TEST_F(HousekeepingTest, AnExpiredRowThatDoesNotOpenGoesWithoutHoldingUpTheRest) {
  // Has the earlier expiry, and both are due in the same pass.
  const std::string broken = message("u-1", now() - 10);
  const std::string fine = message("u-1", now());
  const std::vector<std::uint8_t> garbage = {0, 1, 2};
  // Overwrites only the data column. The expiry is left as it was, so the row is still selected
  // although it can no longer be opened.
  ASSERT_TRUE(store::sqlite::run(store().lock().conn(), "UPDATE messages SET data = ? WHERE id = ?", garbage, broken));
  const auto file = *media::attachment_file_path(client_->profile_dir, broken);
  ASSERT_TRUE(media::replace_file(file, garbage));

  pass();
  EXPECT_EQ(expired_left(), 0u);
  EXPECT_FALSE(std::filesystem::exists(file));
  const auto removed = events("msgremoved");
  ASSERT_EQ(removed.size(), 1u);
  // The broken row is deleted but not named, since its conversation could only be read from the
  // opened message.
  EXPECT_EQ(removed[0].payload, R"({"conv":"u-1","ids":[")" + fine + R"("]})");
}

TEST_F(HousekeepingTest, AStoryGoesAtExactlyADay) {
  // This story is 60 seconds short of a day. The other is 86,400,000 ms old, which is no longer
  // below the limit, so it is dropped.
  const auto young = story("0123456789abcdef0123456789abcde1", now() - 24 * HOUR_MS + 60'000);
  const auto old = story("0123456789abcdef0123456789abcde2", now() - 24 * HOUR_MS);
  ASSERT_TRUE(stories::save_stories(store(), {young, old}));
  ASSERT_TRUE(stories::write_story_file(*client_, old.id, std::vector<std::uint8_t>{9}));
  const auto old_file = media::story_file_path(store(), client_->profile_dir, old.id);

  pass();
  EXPECT_EQ(*stories::load_stories(store()), std::vector<store::Story>{young});
  EXPECT_FALSE(std::filesystem::exists(old_file));
  EXPECT_EQ(events("stories").size(), 1u);
  // The clock has not moved, so the young story is still short of a day and the pass finds nothing
  // to drop.
  pass();
  EXPECT_EQ(events("stories").size(), 1u) << "nothing expired: nothing written or told";
}

TEST_F(HousekeepingTest, DueScheduledMessagesGoOutOnceAndARefusedOneStaysAsAFailedText) {
  store::Contact blocked;
  blocked.user_id = "u-blocked";
  blocked.blocked = true;
  ASSERT_TRUE(store::save_contact(store(), blocked));
  const std::string group = "g_0123456789abcdef0123456789abcdef";
  store::Contact muted;
  muted.user_id = group;
  muted.group.emplace();
  muted.group->state.id = group;
  for (const std::string& user : {std::string("u-1"), current_me(*client_)->user_id}) {
    proto::GroupMember member;
    member.user = user;
    // The sender's own mute runs for another hour, so the group message is refused, while the
    // other member is not muted.
    member.muted_until = user == "u-1" ? 0 : now() + 3'600'000;
    muted.group->state.members.push_back(member);
  }
  ASSERT_TRUE(store::save_contact(store(), muted));
  const auto due = scheduled_text("s1", "u-1", "şimdi", now());
  const auto refused = scheduled_text("s2", "u-blocked", "engelli", now());
  const auto in_group = scheduled_text("s4", group, "susturuldum", now());
  const auto later = scheduled_text("s3", "u-1", "sonra", now() + 1);
  // Both refused records stand between the sent one and the later one, and only the last is not
  // yet due.
  save({due, refused, in_group, later});

  // Must exist before the pass, whose warnings it captures.
  LineCapture lines(housekeeping::log());
  pass();
  // Refused records leave the list as well, so they are not tried again every pass.
  EXPECT_EQ(*scheduled::load_scheduled(store()), std::vector<Scheduled>{later});
  auto sent = store::load_messages_before(store(), "u-1", std::nullopt, 10);
  ASSERT_TRUE(sent);
  ASSERT_EQ(sent->size(), 1u);
  EXPECT_EQ(sent->at(0).body, "şimdi");
  EXPECT_EQ(sent->at(0).status, "sending");
  // The message gets an id of its own, not that of the scheduled record.
  EXPECT_NE(sent->at(0).id, "s1");
  const struct {
    std::string conv;
    const char* body;
  } kept[] = {{"u-blocked", "engelli"}, {group, "susturuldum"}};
  for (const auto& k : kept) {
    auto failed = store::load_messages_before(store(), k.conv, std::nullopt, 10);
    ASSERT_TRUE(failed);
    ASSERT_EQ(failed->size(), 1u) << k.conv;
    EXPECT_EQ(failed->at(0).body, k.body);
    EXPECT_EQ(failed->at(0).status, "failed") << "shown, and the user can send it again";
    EXPECT_TRUE(failed->at(0).from_me);
    // A failed text also becomes the last line of its chat.
    EXPECT_EQ((**store::load_contact(store(), k.conv)).last_body, k.body);
  }
  EXPECT_TRUE(lines.holds("zamanlanmış mesaj gönderilemedi (u-blocked)"));
  EXPECT_TRUE(lines.holds("zamanlanmış mesaj gönderilemedi (" + group + ")"));
  EXPECT_TRUE(store::outbox_load(store())->items.size() == 1u) << "only the sent one is queued";
  // One event for the sent message and one for each of the two kept as failed.
  EXPECT_EQ(events("message").size(), 3u);
  // At the same clock time the later record is still not due, so any extra message would come from
  // a record used twice.
  pass();
  EXPECT_EQ(store::load_messages_before(store(), "u-1", std::nullopt, 10)->size(), 1u) << "sent once";
  EXPECT_EQ(store::load_messages_before(store(), group, std::nullopt, 10)->size(), 1u) << "kept once";
}

TEST_F(HousekeepingTest, RemindersFireUpToSixHoursLate) {
  // Exactly six hours late is 21,600,000 ms, which does not exceed the limit, so it fires. The
  // stale one is a single millisecond over.
  const auto call = reminder("r1", now() - 6 * HOUR_MS, "görüşme", true);
  const auto note = reminder("r2", now(), "not");
  const auto stale = reminder("r3", now() - 6 * HOUR_MS - 1, "bayat");
  const auto later = reminder("r4", now() + 1, "sonra");
  // The stale reminder is saved first, so skipping it must not end the loop before the others
  // fire.
  save({stale, call, note, later});

  pass();
  // The stale reminder is taken off the list too, although it was never shown.
  EXPECT_EQ(*scheduled::load_reminders(store()), std::vector<Reminder>{later});
  EXPECT_EQ(notes_->shown.entries(), (std::vector<std::string>{"📅 Görüşme zamanı | görüşme", "⏰ Hatırlatma | not"}));
  const auto fired = events("reminder");
  ASSERT_EQ(fired.size(), 2u);
  // Index 1 is the note, since reminders fire in the order they were saved.
  EXPECT_EQ(fired[1].payload, R"({"id":"r2","conv":"u-1","at":)" + std::to_string(note.at) +
                                  R"(,"text":"not","call":false})");
}

TEST_F(HousekeepingTest, ABackgroundAccountNotifiesButTellsNoPage) {
  // Only page events depend on this flag here: the deletion and the notification still happen.
  client_->active = false;
  message("u-1", now());
  save(std::vector<Reminder>{reminder("r1", now(), "not")});
  pass();
  EXPECT_EQ(expired_left(), 0u);
  EXPECT_EQ(notes_->shown.entries(), std::vector<std::string>{"⏰ Hatırlatma | not"});
  EXPECT_TRUE(events("msgremoved").empty());
  EXPECT_TRUE(events("reminder").empty());
}

TEST_F(HousekeepingTest, ALeavingAccountSkipsPassesUntilItStays) {
  message("u-1", now());
  save(std::vector<Reminder>{reminder("r1", now(), "not")});
  client_->leaving = true;
  pass();
  EXPECT_EQ(expired_left(), 1u) << "a pass stops before any step";
  // The account's own loop wakes while leaving and sleeps on.
  clock_->advance(HOUSEKEEPING_PAUSE);
  // Sleeping again shows that the loop skipped the pass without ending.
  ASSERT_TRUE(wait_sleeping(*clock_, HOUSEKEEPING_PAUSE));
  EXPECT_EQ(expired_left(), 1u);
  EXPECT_EQ(scheduled::load_reminders(store())->size(), 1u);
  EXPECT_TRUE(notes_->shown.entries().empty());

  // The logout failed: the next pause ends in a whole pass.
  client_->leaving = false;
  // The reminder is 30 seconds late by now, two pauses of 15, well inside the six hours, so it
  // still fires.
  clock_->advance(HOUSEKEEPING_PAUSE);
  ASSERT_TRUE(wait_sleeping(*clock_, HOUSEKEEPING_PAUSE));
  EXPECT_EQ(expired_left(), 0u);
  EXPECT_TRUE(scheduled::load_reminders(store())->empty());
  EXPECT_EQ(notes_->shown.entries(), std::vector<std::string>{"⏰ Hatırlatma | not"});
}

}  // namespace
}  // namespace lumbrio::client::testing
