// Scheduled messages and reminders through the dispatcher: the time bounds,
// the list limits and order, sending early to a real peer, and what a
// reminder takes from its message.
#include "apps/desktop/client/messaging/tests/recording_device.h"
#include "apps/desktop/client/scheduled/schedules.h"
#include "apps/desktop/main/bridge/tests/bridge_fixture.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/messages.h"
#include "proto/payload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace lumbrio::bridge::testing::schedule_commands_test {
namespace {

using client::testing::Device;
namespace scheduled = client::scheduled;

// Milliseconds, as are the offsets added to it. The wall clock is pinned to this value, which lets
// a test stand exactly on a bound and one millisecond past it.
constexpr std::int64_t NOW = 1'800'000'000'000;
const std::string GROUP = "g_0123456789abcdef0123456789abcdef";

// The search moves on by one character after a hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// Device a is online at a test server and its client is the active account. Commands therefore
// work on the same store that the helpers below read and fill directly.
class ScheduleCommands : public BridgeTest {
 protected:
  // Clock and timings are set before the device is made, so it starts out with them. Idle and ping
  // are put a day away to keep them out of the tests.
  ScheduleCommands() {
    timings_.idle = std::chrono::hours(24);
    timings_.ping_interval = std::chrono::hours(24);
    clock_->set_wall(NOW);
    server_.start();
    a_ = client::testing::online_device(*this, server_, "a");
    activate(a_->client);
    start(command_table());
  }

  store::Store& store() { return *a_->client->store; }
  // Folds the kind of the answer into its text, so one string comparison tells a refusal from a
  // result with the same words.
  std::string answer(const std::string& name, const std::string& json = "") {
    const Answered a = call(name, json);
    return a.kind == Answer::Kind::error ? "error: " + a.text : a.text;
  }
  // conv and body are pasted into the JSON without escaping: they must hold no quote, backslash or
  // control character.
  std::string schedule(const std::string& conv, const std::string& body, std::int64_t at) {
    return answer("schedule_message", R"({"conv":")" + conv + R"(","body":")" + body +
                                          R"(","replyTo":null,"ch":null,"x":null,"at":)" + std::to_string(at) + "}");
  }
  // A failed load is recorded as a test failure and then read as an empty list, so a test that
  // expects an empty list still fails when the list could not be read.
  std::vector<scheduled::Scheduled> scheduled_now() {
    auto list = scheduled::load_scheduled(store());
    EXPECT_TRUE(list);
    return list ? *list : std::vector<scheduled::Scheduled>{};
  }
  std::vector<scheduled::Reminder> reminders_now() {
    auto list = scheduled::load_reminders(store());
    EXPECT_TRUE(list);
    return list ? *list : std::vector<scheduled::Reminder>{};
  }
  // Builds an entry without the command and hence without its checks of time, body and count.
  // Tests use it to store states directly that would be slow or impossible to reach by scheduling.
  scheduled::Scheduled entry(std::string id, std::string conv, std::int64_t at) {
    scheduled::Scheduled s;
    s.id = std::move(id);
    s.conv = std::move(conv);
    s.body = "sonra";
    s.at = at;
    return s;
  }
  // ASSERT_TRUE returns from this helper alone; the test that called it goes on after a failure.
  void save(const store::ChatMessage& m) { ASSERT_TRUE(store::insert_message(store(), m)); }
  // Counts over the whole log so far. A test that wants the effect of one command takes the count
  // before it and compares the difference.
  std::size_t events_named(const std::string& name) {
    const auto all = a_->events->log.entries();
    return static_cast<std::size_t>(
        std::count_if(all.begin(), all.end(), [&](const client::testing::Event& e) { return e.name == name; }));
  }

  testserver::TestServer server_;
  std::unique_ptr<Device> a_;
};

// Both bounds are inclusive: 30'000 ms ahead is accepted and 29'999 is not; 366 days are 366 *
// 86'400'000 = 31'622'400'000 ms, and one more is refused.
TEST_F(ScheduleCommands, TimeBoundsAndBodyChecks) {
  const struct {
    const char* what;
    std::string body;
    std::int64_t at;
    std::string error;  // empty: accepted
  } cases[] = {
      {"30 s ahead", "a", NOW + 30'000, ""},
      {"one ms short of 30 s", "a", NOW + 29'999, "zaman en az 1 dakika sonrası olmalı"},
      {"366 days ahead", "a", NOW + 31'622'400'000, ""},
      {"one ms past 366 days", "a", NOW + 31'622'400'001, "en fazla bir yıl sonrasına zamanlanabilir"},
      {"blank body", "  ", NOW + 60'000, "boş mesaj"},
      {"body above 16000 bytes", std::string(16'001, 'x'), NOW + 60'000, "mesaj çok uzun"},
  };
  for (const auto& c : cases) {
    const std::string got = schedule("u-p", c.body, c.at);
    // The id differs from run to run, so an accepted row is known by the start of its JSON; a
    // refused row must match its error text in full.
    if (c.error.empty()) EXPECT_TRUE(got.starts_with(R"({"id":")")) << c.what << ": " << got;
    else EXPECT_EQ(got, "error: " + c.error) << c.what;
  }
  // Two of the six rows are accepted. The equal counts show that a refusal neither stores an entry
  // nor announces one.
  EXPECT_EQ(scheduled_now().size(), 2u);
  EXPECT_EQ(events_named("scheduled"), 2u);

  // The body is stored without its outer spaces. The pattern also fixes the order of the keys, the
  // 32 lowercase hex digits of the id, and null for the fields that were sent as null.
  const std::string made = schedule("u-p", "  merhaba ", NOW + 60'000);
  EXPECT_TRUE(std::regex_match(made, std::regex(R"re(\{"id":"[0-9a-f]{32}","conv":"u-p","body":"merhaba",)re"
                                                R"re("replyTo":null,"ch":null,"x":null,"at":1800000060000\})re")))
      << made;
}

// The two later entries are created first and share one time. Plain creation order would put
// "birinci" last, and a sort that ignored creation order could swap the other two.
TEST_F(ScheduleCommands, ListsKeepTimeThenCreationOrderAndFilterByConversation) {
  for (const char* body : {"ikinci", "ucuncu"}) schedule("u-p", body, NOW + 90'000);
  schedule("u-q", "birinci", NOW + 60'000);
  const std::string all = answer("scheduled_list", R"({"conv":null})");
  const auto first = all.find("birinci"), second = all.find("ikinci"), third = all.find("ucuncu");
  // Checking the last position is enough. npos is the largest value of its type, so if "birinci"
  // or "ikinci" were missing, one of the two comparisons below would be false.
  ASSERT_NE(third, std::string::npos) << all;
  EXPECT_TRUE(first < second && second < third) << all;
  const std::string only_p = answer("scheduled_list", R"({"conv":"u-p"})");
  EXPECT_EQ(occurrences(only_p, R"("conv":"u-p")"), 2u) << only_p;
  EXPECT_EQ(occurrences(only_p, "u-q"), 0u) << only_p;
}

// The limit counts what is stored: 200 entries refuse another, one cancel brings them to 199, and
// the next is accepted and makes 200 again.
TEST_F(ScheduleCommands, TheTwoHundredAndFirstWaitsForACancel) {
  std::vector<scheduled::Scheduled> full;
  for (int i = 0; i < 200; ++i) full.push_back(entry("s" + std::to_string(i), "u-p", NOW + 60'000 + i));
  // Saved in one write, so the test does not need 200 commands to reach the limit.
  ASSERT_TRUE(scheduled::save_scheduled(*a_->client, full));
  EXPECT_EQ(schedule("u-p", "fazla", NOW + 60'000), "error: çok fazla zamanlanmış mesaj var");
  EXPECT_EQ(answer("scheduled_cancel", R"({"id":"s7"})"), "null");
  EXPECT_EQ(answer("scheduled_cancel", R"({"id":"unknown"})"), "null") << "an unknown id is no error";
  EXPECT_TRUE(schedule("u-p", "fazla", NOW + 60'000).starts_with("{"));
  EXPECT_EQ(scheduled_now().size(), 200u);
}

// Covers both ends of an early send: after a success the entry is gone and a second try finds
// nothing to send, after a refusal the entry is still there to be sent later.
TEST_F(ScheduleCommands, SendingNowTakesTheEntryOutOnlyWithItsMessage) {
  auto b = client::testing::online_device(*this, server_, "b");
  schedule(b->user(), "erken", NOW + 600'000);
  const auto list = scheduled_now();
  ASSERT_EQ(list.size(), 1u);
  // Taken after b came online and the entry was made, so the difference below belongs to the send
  // alone.
  const std::size_t messages_before = events_named("message");

  EXPECT_EQ(answer("scheduled_send_now", R"({"id":")" + list[0].id + "\"}"), "null");
  // The message travels through the server to a real second device, so its arrival has to be
  // waited for; the null answer alone does not prove it.
  EXPECT_TRUE(b->inbox->wait_count([](const proto::Payload& p) {
    const auto* t = std::get_if<proto::payload::Text>(&p);
    return t && t->body == "erken";
  }));
  EXPECT_TRUE(scheduled_now().empty());
  EXPECT_EQ(events_named("message"), messages_before + 1) << "an open chat shows it";
  EXPECT_EQ(answer("scheduled_send_now", R"({"id":")" + list[0].id + "\"}"), "error: zamanlanmış mesaj bulunamadı");

  // Scheduled while still a member; the group has lost the user since.
  store::Contact group;
  // The contact carries a group state with just its id filled in, which is enough for the command
  // to find the group and refuse the user as no member.
  group.user_id = GROUP;
  group.group.emplace().state.id = GROUP;
  ASSERT_TRUE(store::save_contact(store(), group));
  // Stored directly and in place of the whole list, as if the entry had been made before the
  // membership ended.
  ASSERT_TRUE(scheduled::save_scheduled(*a_->client, {entry("late", GROUP, NOW + 60'000)}));
  EXPECT_EQ(answer("scheduled_send_now", R"({"id":"late"})"), "error: bu grubun üyesi değilsin");
  ASSERT_EQ(scheduled_now().size(), 1u) << "a refused send keeps it scheduled, nothing is lost";
  // The refusal leaves no message in the conversation either, so a later try cannot end up beside
  // a half-made first one.
  EXPECT_TRUE(store::load_messages_before(store(), GROUP, std::nullopt, 10)->empty());
}

// The three messages cover the three sources of a reminder's text: a body longer than the 140
// characters kept, an empty body that falls back to the file name, and a call plan, which also
// sets the call flag.
TEST_F(ScheduleCommands, RemindersTakeTheirTextFromTheMessage) {
  store::ChatMessage text;
  text.id = "t1";
  text.conv = "u-p";
  text.body = std::string(150, 'x');
  text.ts = 1;
  text.status = "received";
  save(text);
  store::ChatMessage photo = text;
  photo.id = "f1";
  photo.body = "";
  photo.kind = "file";
  photo.file.emplace().r.name = "tatil.jpg";
  save(photo);
  store::ChatMessage plan = text;
  plan.id = "c1";
  plan.body = "görüşme";
  plan.x.emplace().plan = proto::CallPlan{NOW + 3'600'000, true};
  save(plan);
  auto remind = [&](const std::string& id, std::int64_t at) {
    return answer("remind", R"({"id":")" + id + R"(","at":)" + std::to_string(at) + "}");
  };

  // A time 120 s in the past is answered with null like a success, so the stored list has to be
  // read to see that nothing was kept.
  EXPECT_EQ(remind("t1", NOW - 120'000), "null");
  EXPECT_TRUE(reminders_now().empty()) << "two minutes late stores nothing";
  EXPECT_EQ(remind("t1", NOW - 30'000), "null");
  EXPECT_EQ(remind("f1", NOW + 60'000), "null");
  EXPECT_EQ(remind("c1", NOW + 5'000), "null");
  // The second reminder for t1. The list below holds one entry for it, at this time, not two.
  EXPECT_EQ(remind("t1", NOW + 90'000), "null");
  // Setting a reminder needs the message to exist, whereas cancelling an unknown id further down
  // is no error.
  EXPECT_EQ(remind("nope", NOW + 90'000), "error: mesaj yok");

  const auto list = reminders_now();
  // Five calls for known messages leave three entries. They come back by time, c1, f1, t1,
  // although they were set in the order t1, f1, c1, t1.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], (scheduled::Reminder{"c1", "u-p", NOW + 5'000, "görüşme", true}));
  EXPECT_EQ(list[1], (scheduled::Reminder{"f1", "u-p", NOW + 60'000, "tatil.jpg", false}));
  EXPECT_EQ(list[2], (scheduled::Reminder{"t1", "u-p", NOW + 90'000, std::string(140, 'x'), false}))
      << "one per message, the later time, the text cut";
  const std::string listed = answer("reminders_list");
  EXPECT_TRUE(listed.starts_with(R"([{"id":"c1","conv":"u-p","at":1800000005000,"text":"görüşme","call":true},)"))
      << listed;

  EXPECT_EQ(answer("reminder_cancel", R"({"id":"f1"})"), "null");
  EXPECT_EQ(answer("reminder_cancel", R"({"id":"unknown"})"), "null");
  EXPECT_EQ(reminders_now().size(), 2u);
}

// Each command reads its list in its own way, so the two list commands and the two cancel commands
// are all run against the damaged records.
TEST_F(ScheduleCommands, AnUnreadableListIsShownEmptyAndKeptAside) {
  for (const char* key : {"scheduled", "reminders"}) {
    // The lock lasts for one pass of the loop, so it is released before the commands below need
    // the store.
    auto locked = store().lock();
    // Plain SQL writes the 40 bytes past the sealing functions, so the value is there but cannot
    // be opened as a list.
    const std::string sql = std::string("INSERT OR REPLACE INTO kv (k, v) VALUES ('") + key + "', zeroblob(40))";
    ASSERT_TRUE(locked.conn().exec(sql.c_str()));
  }
  EXPECT_EQ(answer("scheduled_list", R"({"conv":null})"), "[]");
  EXPECT_EQ(answer("reminders_list"), "[]");
  EXPECT_EQ(answer("scheduled_cancel", R"({"id":"x"})"), "null");
  EXPECT_EQ(answer("reminder_cancel", R"({"id":"x"})"), "null");
  // The original bytes must be found unchanged under the key for unreadable values. Reading them
  // after the cancels shows that these did not replace the copy with an empty list.
  for (const auto key : {store::kv_keys::SCHEDULED, store::kv_keys::REMINDERS})
    EXPECT_EQ(store::kv_get_sealed(store(), store::unreadable_key(key)).value(), std::vector<std::uint8_t>(40, 0))
        << key;
}

}  // namespace
}  // namespace lumbrio::bridge::testing::schedule_commands_test
