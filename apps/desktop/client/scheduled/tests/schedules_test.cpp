// Scheduling messages and adding reminders on an offline account: the
// checks in their order and bounds, the stored lists and their locks.
#include "apps/desktop/client/scheduled/lists.h"
#include "apps/desktop/client/scheduled/remind_message.h"
#include "apps/desktop/client/scheduled/schedule_message.h"
#include "apps/desktop/client/scheduled/send_now.h"

#include "apps/desktop/client/people/tests/offline_account.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/sqlite.h"
#include "apps/desktop/store/store_log.h"

namespace lumbrio::client::testing {
namespace {

using scheduled::Reminder;
using scheduled::Scheduled;
using scheduled::ScheduleDraft;

const std::string PEER = "u-peer";
constexpr std::int64_t NOW = 1'800'000'000'000;

class SchedulesTest : public OfflineAccountTest {
 protected:
  // The wall clock is set to a fixed time so the bounds can be tested to the millisecond. With a
  // running clock, NOW + 30'000 could already be under the limit when it is checked.
  SchedulesTest() { clock_->set_wall(NOW); }

  scheduled::Schedules& schedules() { return *account(*client_).schedules; }
  Result<Scheduled> schedule(ScheduleDraft draft) {
    return run(*client_, scheduled::schedule_message(schedules(), std::move(draft)));
  }
  Result<void> remind(Reminder r) { return run(*client_, scheduled::add_reminder(schedules(), std::move(r))); }
  // Reads the store without taking the list's lock, so it is called only once the changes a test
  // started have finished.
  std::vector<Scheduled> scheduled_list() { return *scheduled::load_scheduled(store()); }
  std::vector<Reminder> reminders() { return *scheduled::load_reminders(store()); }
  // Counts from the start of the log. A test interested in one step takes the count before it and
  // compares.
  std::size_t signals(std::string_view name) {
    const auto all = events_->log.entries();
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const Event& e) { return e.name == name; }));
  }
  static Reminder reminder(std::string id, std::int64_t at, std::string text = "not") {
    return Reminder{std::move(id), PEER, at, std::move(text), false};
  }
};

// Each row runs on the same account, and its outcome is folded into one string, the stored body or
// "error: " and the refusal, so accepted and refused rows share one comparison.
TEST_F(SchedulesTest, ChecksBodyAndTimeBoundsInclusively) {
  // The body limit counts bytes after trimming: 16,000 letters between two spaces pass, 16,001
  // letters do not. The row with an empty body at NOW breaks both rules, which pins that the body
  // is checked first. The upper time bound is 366 × 86,400,000 = 31,622,400,000 ms. The largest
  // time would overflow if a check added anything to it.
  const struct {
    const char* what;
    std::string body;
    std::int64_t at;
    std::string result;  // the stored body or the error
  } cases[] = {
      {"only spaces", "   ", NOW + 60'000, "error: boş mesaj"},
      {"16000 bytes after trimming", " " + std::string(16000, 'a') + " ", NOW + 60'000, std::string(16000, 'a')},
      {"16001 bytes", std::string(16001, 'a'), NOW + 60'000, "error: mesaj çok uzun"},
      {"an empty body is refused before the time", "", NOW, "error: boş mesaj"},
      {"exactly 30 s ahead", "x", NOW + 30'000, "x"},
      {"29,999 ms ahead", "x", NOW + 29'999, "error: zaman en az 1 dakika sonrası olmalı"},
      {"exactly 366 days ahead", "y", NOW + 31'622'400'000, "y"},
      {"one ms more", "x", NOW + 31'622'400'001, "error: en fazla bir yıl sonrasına zamanlanabilir"},
      {"the largest time", "x", std::numeric_limits<std::int64_t>::max(),
       "error: en fazla bir yıl sonrasına zamanlanabilir"},
  };
  for (const auto& c : cases) {
    auto made = schedule({.conv = PEER, .body = c.body, .at = c.at});
    EXPECT_EQ(made ? made->body : "error: " + made.error().text(), c.result) << c.what;
  }
  // The accepted rows are the trimmed 16,000 bytes, the 30 s and the 366 days; a refused row must
  // leave nothing in the list.
  EXPECT_EQ(scheduled_list().size(), 3u);
}

TEST_F(SchedulesTest, StoresAllKeysSortedByTimeAndEmitsAfterTheSave) {
  // Scheduled first but due last, so the list comes out right only if it is sorted and not merely
  // appended to.
  auto late = schedule({.conv = PEER, .body = "late", .at = NOW + 90'000});
  auto first = schedule({.conv = PEER, .body = "first", .reply_to = "m1", .ch = "c1", .at = NOW + 60'000});
  auto second = schedule({.conv = PEER, .body = "second", .at = NOW + 60'000});
  ASSERT_TRUE(late && first && second);
  EXPECT_EQ(first->id.size(), 32u);
  const auto list = scheduled_list();
  ASSERT_EQ(list.size(), 3u);
  // Compares the whole record read back from the store, so the reply and `ch` values must survive
  // the round trip too.
  EXPECT_EQ(list[0], *first);
  EXPECT_EQ(list[1].body, "second");  // equal times keep the order they were scheduled in
  EXPECT_EQ(list[2].body, "late");
  // One event for each of the three saves.
  EXPECT_EQ(signals("scheduled"), 3u);

  auto raw = store::kv_get_bytes(store(), store::kv_keys::SCHEDULED);
  ASSERT_TRUE(raw && *raw);
  const std::string json(store::as_text((*raw)->span()));
  // Unset optional fields are written as null rather than left out. The match comes from "late" or
  // "second", as "first" has both `replyTo` and `ch` set.
  EXPECT_NE(json.find("\"replyTo\":null,\"ch\":null,\"x\":null,\"at\":"), std::string::npos) << json;
}

TEST_F(SchedulesTest, RefusesTheTwoHundredFirstAndABlockedPeer) {
  // Written straight to the store to reach the limit without 200 calls. The limit counts records,
  // so copies sharing one id fill it as well.
  std::vector<Scheduled> full(200, Scheduled{"id", PEER, "b", {}, {}, {}, NOW + 60'000});
  ASSERT_TRUE(store::kv_put(store(), store::kv_keys::SCHEDULED, full));
  auto refused = schedule({.conv = PEER, .body = "x", .at = NOW + 60'000});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "çok fazla zamanlanmış mesaj var");
  EXPECT_EQ(scheduled_list().size(), 200u);

  store::Contact blocked;
  blocked.user_id = "u-blocked";
  blocked.blocked = true;
  save(blocked);
  // The list still holds 200 records here, so getting the blocked contact's refusal shows that
  // this check comes before the count.
  auto no = schedule({.conv = "u-blocked", .body = "x", .at = NOW + 60'000});
  ASSERT_FALSE(no);
  EXPECT_EQ(no.error().text(), "engellediğin kişiye mesaj gönderemezsin");
}

TEST_F(SchedulesTest, AnUnreadableListStartsAfreshAndIsKeptAside) {
  LineCapture lines(store::log());
  for (const auto key : {store::kv_keys::SCHEDULED, store::kv_keys::REMINDERS}) {
    // Valid JSON but an object where a list is expected, so it is the conversion to records that
    // fails.
    std::string not_a_list = "{\"broken\":1}";
    ASSERT_TRUE(store::kv_put_json(store(), key, not_a_list));
  }
  // Taken before the first load moves the value, to show below that the sealed bytes are kept
  // unchanged under the other key.
  const auto bad = store::kv_get_sealed(store(), store::kv_keys::SCHEDULED).value();
  ASSERT_TRUE(schedule({.conv = PEER, .body = "x", .at = NOW + 60'000}));
  ASSERT_TRUE(remind(reminder("r", NOW)));
  EXPECT_EQ(scheduled_list().size(), 1u);
  EXPECT_EQ(reminders().size(), 1u);
  EXPECT_EQ(store::kv_get_sealed(store(), store::unreadable_key(store::kv_keys::SCHEDULED)).value(), bad);
  EXPECT_TRUE(store::kv_get_sealed(store(), store::unreadable_key(store::kv_keys::REMINDERS)).value());
  // Only the first load of each list meets the broken value. The loads after it find the fresh
  // list and log nothing more.
  EXPECT_EQ(lines.count("okunamadı"), 2u) << "once for each list";
}

// Both are started before either is waited for. Without the lock around load and save, both could
// read the empty list and the later save would drop the other's record.
TEST_F(SchedulesTest, SimultaneousSchedulesKeepBoth) {
  auto a = start(*client_, scheduled::schedule_message(schedules(), {.conv = PEER, .body = "a", .at = NOW + 60'000}));
  auto b = start(*client_, scheduled::schedule_message(schedules(), {.conv = PEER, .body = "b", .at = NOW + 60'000}));
  ASSERT_TRUE(a.get());
  ASSERT_TRUE(b.get());
  EXPECT_EQ(scheduled_list().size(), 2u);
}

TEST_F(SchedulesTest, RemindersReplaceCutAndDropThePast) {
  // A reminder that is too late still answers success, so only the list below shows that it was
  // not stored. The two calls place the cut-off between 59 and 61 seconds.
  EXPECT_TRUE(remind(reminder("old", NOW - 61'000)));
  EXPECT_TRUE(remind(reminder("recent", NOW - 59'000, std::string(200, 'z'))));
  auto list = reminders();
  ASSERT_EQ(list.size(), 1u);  // 61 s late is dropped silently
  EXPECT_EQ(list[0].text, std::string(140, 'z'));

  std::vector<Reminder> full;
  // Overwrites the list from above with exactly 500 records, r0 to r499, already in time order.
  for (int i = 0; i < 500; ++i) full.push_back(reminder("r" + std::to_string(i), NOW + i));
  ASSERT_TRUE(store::kv_put(store(), store::kv_keys::REMINDERS, full));
  auto refused = remind(reminder("new", NOW));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "çok fazla hatırlatıcı var");
  // Reusing a listed id works on a full list, since the old r7 makes room for the new one and the
  // size stays 500. Its time moves from NOW + 7 to NOW + 10'000, past r499 at NOW + 499, so it
  // must end up last.
  ASSERT_TRUE(remind(reminder("r7", NOW + 10'000, "again")));
  list = reminders();
  ASSERT_EQ(list.size(), 500u);
  EXPECT_EQ(list.back().id, "r7");
  EXPECT_EQ(list.back().text, "again");
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const Reminder& r) { return r.id == "r7"; }), 1);
}

// The body wins over the file name when a message has both, as the captioned row shows, and a call
// plan sets the reminder's `call` flag.
TEST_F(SchedulesTest, AMessagesReminderTakesItsBodyElseItsFileName) {
  const auto stored = [&](std::string id, std::string body, std::optional<std::string> file, bool plan) {
    store::ChatMessage m;
    m.id = std::move(id);
    m.conv = PEER;
    m.body = std::move(body);
    m.ts = NOW;
    if (file) m.file.emplace().r.name = *file;
    if (plan) m.x.emplace().plan = proto::CallPlan{};
    save(m);
    return m.id;
  };
  const struct {
    std::string id;
    std::string text;
    bool call;
  } cases[] = {
      {stored("text", "yarın ara", std::nullopt, false), "yarın ara", false},
      {stored("file", "", "belge.pdf", false), "belge.pdf", false},
      {stored("captioned", "alt yazı", "foto.jpg", false), "alt yazı", false},
      {stored("plan", "toplantı", std::nullopt, true), "toplantı", true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(run(*client_, scheduled::remind_message(schedules(), c.id, NOW + 60'000))) << c.id;
    const auto list = reminders();
    // The reminder carries the message's id, which finds it in a list that grows by one with each
    // row.
    const auto found = std::find_if(list.begin(), list.end(), [&](const Reminder& r) { return r.id == c.id; });
    ASSERT_NE(found, list.end()) << c.id;
    EXPECT_EQ(found->text, c.text) << c.id;
    EXPECT_EQ(found->call, c.call) << c.id;
    EXPECT_EQ(found->conv, PEER) << c.id;
  }
  auto unknown = run(*client_, scheduled::remind_message(schedules(), "nope", NOW + 60'000));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text(), "mesaj yok");
}

TEST_F(SchedulesTest, SendingEarlyStoresTheMessageAndTakesOnlyItsRecordOut) {
  auto first = schedule({.conv = PEER, .body = "erken", .at = NOW + 60'000});
  auto second = schedule({.conv = PEER, .body = "sonra", .at = NOW + 120'000});
  ASSERT_TRUE(first && second);
  // Counted after scheduling and before any send, so the check at the end sees only what the sends
  // added.
  const auto before = signals("message");

  auto unknown = run(*client_, scheduled::send_now(schedules(), *account(*client_).messaging, "nope"));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text(), "zamanlanmış mesaj bulunamadı");
  // An unknown id must take nothing out of the list.
  EXPECT_EQ(scheduled_list().size(), 2u);

  auto sent = run(*client_, scheduled::send_now(schedules(), *account(*client_).messaging, first->id));
  ASSERT_TRUE(sent) << sent.error().text();
  EXPECT_EQ(sent->body, "erken");
  EXPECT_TRUE(*store::load_message(store(), sent->id)) << "stored";
  // Comparing with a list of just `second` shows both that the sent record is gone and that the
  // other is untouched.
  EXPECT_EQ(scheduled_list(), std::vector<Scheduled>{*second});
  EXPECT_EQ(signals("message"), before + 1) << "the page hears of it as of a send at its time";
}

TEST_F(SchedulesTest, CancelsDropTheirIdAndAnUnknownOneIsNoError) {
  auto kept = schedule({.conv = PEER, .body = "kalsın", .at = NOW + 60'000});
  // Same time as the kept one, so only the id can tell the two apart when one is cancelled.
  auto gone = schedule({.conv = PEER, .body = "gitsin", .at = NOW + 60'000});
  ASSERT_TRUE(kept && gone);
  ASSERT_TRUE(remind(reminder("r1", NOW + 1'000)));
  ASSERT_TRUE(remind(reminder("r2", NOW + 2'000)));

  ASSERT_TRUE(run(*client_, scheduled::cancel_scheduled(schedules(), gone->id)));
  ASSERT_TRUE(run(*client_, scheduled::cancel_scheduled(schedules(), "nope")));
  ASSERT_TRUE(run(*client_, scheduled::cancel_reminder(schedules(), "r1")));
  EXPECT_EQ(scheduled_list(), std::vector<Scheduled>{*kept});
  // The list can be asked for one conversation: the peer's shows the kept record, and another id
  // gives an empty list rather than an error.
  EXPECT_EQ(run(*client_, scheduled::scheduled_list(schedules(), PEER)), std::vector<Scheduled>{*kept});
  EXPECT_TRUE(run(*client_, scheduled::scheduled_list(schedules(), std::string("u-other"))).empty());
  const auto left = run(*client_, scheduled::reminders_list(schedules()));
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].id, "r2");
}

}  // namespace
}  // namespace lumbrio::client::testing
