// The call log: reading summary texts, recording calls with and without
// details, the rebuild from "call" messages, and logs that cannot be read.
#include "apps/desktop/client/calls/call_log.h"
#include "apps/desktop/client/calls/call_text.h"

#include "apps/desktop/client/people/tests/offline_account.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/sqlite.h"
#include "base/text.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace lumbrio::client::testing {
namespace {

using calls::CallMeta;
using calls::CallRecord;

// Checks the path a call takes into the log: a Turkish summary text is parsed into a record,
// optional details from the shell override parts of it, and the record is stored newest first
// beside a chat message. The parsing and JSON tests need no account; the others run against an
// offline account with a settable clock. There, calls enter through `record` or `record_call`, or
// are planted as bare messages that the log has not heard of. Reading is not passive: the first
// `log()` on an account without a log rebuilds it from messages and stores the result, so messages
// must be planted before that read.
TEST(ParseCallText, OutcomeDirectionVideoAndLength) {
  struct Case {
    std::string text;
    bool from_me;
    std::string outcome;
    bool out;
    bool video;
    std::optional<std::int64_t> duration_ms;
  };
  constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
  // A direction named in the text outranks `from_me`: "Gelen" with `from_me` true is still
  // incoming. A text without one, such as "Arama", falls back to `from_me`. The length comes from
  // the last " · " part, so "9:99 · 1:01" gives 61 s, and a piece that is no number is passed
  // over: "1:x:2" counts as 1:2, 62 s. Lengths too large for 64 bits stop at the limit of their
  // sign instead of wrapping, also when only the conversion to seconds or milliseconds overflows,
  // as in the last case.
  const std::vector<Case> cases = {
      {"Giden görüntülü arama · 1:02:03", false, "answered", true, true, 3'723'000},
      {"Cevapsız sesli arama", true, "missed", false, false, std::nullopt},
      {"  Gelen sesli arama · 05:07", true, "answered", false, false, 307'000},
      {"Gelen arama · 12 dakika", false, "answered", false, false, std::nullopt},
      {"Giden arama · 9:99 · 1:01", false, "answered", true, false, 61'000},
      {"Yanıtlanmayan arama", false, "unanswered", true, false, std::nullopt},
      {"Reddedilen arama", false, "rejected", true, false, std::nullopt},
      {"Reddettiğin arama", true, "declined", false, false, std::nullopt},
      {"Başka cihazda yanıtlandı", true, "elsewhere", false, false, std::nullopt},
      {"Arama · 1:x:2", true, "answered", true, false, 62'000},
      {"Gide", false, "answered", false, false, std::nullopt},
      {"Giden arama · 123456789012345678901234567890:00:00", false, "answered", true, false, MAX},
      {"Giden arama · -123456789012345678901234567890:00:00", false, "answered", true, false,
       std::numeric_limits<std::int64_t>::min()},
      {"Giden arama · 9223372036854775807:59", false, "answered", true, false, MAX},
  };
  for (const auto& c : cases) {
    const CallRecord r = calls::parse_call_text("u-p", c.text, 42, c.from_me, system_random());
    EXPECT_EQ(r.outcome, c.outcome) << c.text;
    EXPECT_EQ(r.out, c.out) << c.text;
    EXPECT_EQ(r.video, c.video) << c.text;
    EXPECT_EQ(r.duration_ms, c.duration_ms) << c.text;
    EXPECT_EQ(r.peer, "u-p");
    EXPECT_EQ(r.ts, 42);
    // The id is not derived from the text; it is drawn from the random source passed in, so
    // parsing one text twice gives two different records.
    EXPECT_EQ(r.id.size(), 32u);
  }
}

TEST(CallRecordJson, DurationAlwaysWrittenAndMetaNeedsItsFields) {
  // The two optionals are written differently: a missing duration appears as null, while a missing
  // count leaves its key out altogether.
  const std::vector<CallRecord> log = {{"i", "u-p", 5, true, false, "missed", std::nullopt, std::nullopt}};
  EXPECT_EQ(calls::serialize_call_log(log),
            R"([{"id":"i","peer":"u-p","ts":5,"out":true,"video":false,"outcome":"missed","durationMs":null}])");
  EXPECT_EQ(calls::serialize_call_log({{"i", "u-p", 5, false, false, "missed", std::nullopt, 3}}),
            R"([{"id":"i","peer":"u-p","ts":5,"out":false,"video":false,"outcome":"missed","durationMs":null,"count":3}])");
  auto meta = CallMeta::from_command_arg({R"({"outcome":"answered","video":true})"});
  ASSERT_TRUE(meta);
  // Absent optional fields are no error: the duration stays empty and `repeat` is false.
  EXPECT_EQ(*meta, (CallMeta{"answered", true, std::nullopt, false}));
  EXPECT_TRUE(CallMeta::from_command_arg({R"({"outcome":"missed","video":false,"repeat":true})"}).value().repeat);
  // Outcome and video are both required. This argument lacks video and the next lacks the outcome,
  // and each is refused as a whole rather than filled with a default.
  EXPECT_FALSE(CallMeta::from_command_arg({R"({"outcome":"answered"})"}));
  EXPECT_FALSE(CallMeta::from_command_arg({R"({"video":true,"durationMs":5})"}));
}

class CallLogTest : public OfflineAccountTest {
 protected:
  calls::CallsState& state() { return *account(*client_).calls; }
  std::vector<CallRecord> log() {
    // A failed load fails the test but still yields an empty list, so a caller can go on without
    // touching a missing value. Tests that index into the result must assert its size first.
    auto loaded = calls::load_call_log(*client_, state());
    EXPECT_TRUE(loaded) << loaded.error().text();
    return loaded ? *loaded : std::vector<CallRecord>{};
  }
  // The result has two layers, an error or an optional view. A success without a message passes
  // here and comes back as a default view.
  messaging::MessageView record(const std::string& conv, const std::string& text, bool from_me,
                                std::optional<CallMeta> meta = std::nullopt) {
    auto view = run(*client_, calls::record_call(*client_, state(), conv, text, from_me, meta));
    EXPECT_TRUE(view) << view.error().text();
    return view && *view ? **view : messaging::MessageView{};
  }
  // Counts from the start of the test, not since the last look, so a test that has already caused
  // events must compare with an earlier count.
  std::size_t count(std::string_view event) {
    const auto all = events_->log.entries();
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const Event& e) { return e.name == event; }));
  }
  // Writes straight to the store, past `record_call`, so neither the log nor the chat list line
  // learns of the message. The id is built from conversation and time: two messages of one
  // conversation need different times to stay apart.
  void save_call_message(const std::string& conv, std::int64_t ts, const std::string& body,
                         std::string kind = "call") {
    store::ChatMessage m;
    m.id = conv + "-" + std::to_string(ts);
    m.conv = conv;
    m.body = body;
    m.ts = ts;
    m.status = "received";
    m.kind = std::move(kind);
    save(m);
  }
};

TEST_F(CallLogTest, RecordWritesTheLogTheMessageAndTheChatListLine) {
  clock_->set_wall(1'700'000'000'000);
  // 12 characters, 250 fillers and then the length, so cutting to 200 characters removes the
  // "0:05". The record must still end up with 5000 ms, which holds only if the text is parsed
  // before the body is cut.
  const std::string long_body = "Giden arama " + std::string(250, 'x') + " · 0:05";
  const auto view = record("u-p", long_body, true);
  EXPECT_EQ(view.kind, "call");
  EXPECT_EQ(view.status, "received");
  EXPECT_TRUE(view.from_me);
  EXPECT_EQ(lumbrio::char_count(view.body), 200u);
  EXPECT_EQ(view.ts, 1'700'000'000'000);

  auto contact = store::load_contact(store(), "u-p");
  ASSERT_TRUE(contact && *contact);
  EXPECT_EQ((*contact)->last_body, view.body);
  EXPECT_FALSE((*contact)->last_from_me) << "a placed call still shows as not from me";

  const std::string long_outcome(25, 'o');
  // The details outrank the text for outcome, video and length, while the direction still comes
  // from "Gelen". Outcomes are cut too, here from 25 characters to 20.
  record("g_1", "Gelen", false, CallMeta{long_outcome, true, 9000, false});
  const auto records = log();
  ASSERT_EQ(records.size(), 2u);
  // The clock has not moved between the two calls, so the newer one is first because it was put in
  // front, not because its time is later.
  EXPECT_EQ(records[0].peer, "g_1") << "a group call is recorded like any other";
  EXPECT_EQ(records[0].outcome, std::string(20, 'o'));
  EXPECT_TRUE(records[0].video);
  EXPECT_FALSE(records[0].out);
  EXPECT_EQ(records[0].duration_ms, 9000);
  EXPECT_EQ(records[1].outcome, "answered");
  EXPECT_TRUE(records[1].out);
  EXPECT_EQ(records[1].duration_ms, 5000);
  EXPECT_EQ(count("calls"), 2u);
  EXPECT_EQ(count("message"), 2u);
}

// A caller trying again and again while its call rings or the user is busy:
// one missed call with its count, one chat line; anything else is a record of its own.
TEST_F(CallLogTest, ARepeatedMissedCallCountsOnTheConversationsNewestMissedRecord) {
  const CallMeta missed{"missed", false, std::nullopt, false};
  CallMeta again = missed;
  again.repeat = true;
  struct Step {
    const char* proves;
    std::string conv;
    std::int64_t after_ms;
    std::optional<CallMeta> meta;
    std::size_t records;
    std::optional<std::uint32_t> front_count;
  };
  // The minute runs from the last try, not from the first call: the tries fall at 0, 1,000 and
  // 60,000 ms, and the one at 60,200 still counts because only 200 ms have passed since the one
  // before. The count includes the first call, so the first repeat makes it 2. Another caller's
  // record in between does not break the chain, but an answered call of the same conversation
  // does.
  const Step steps[] = {
      {"a first missed call", "u-s", 0, missed, 1, std::nullopt},
      {"tried again at once: counted on it", "u-s", 1'000, again, 1, 2},
      {"and again within a minute of the last try", "u-s", 59'000, again, 1, 3},
      {"a try from someone else is theirs", "u-o", 100, again, 2, std::nullopt},
      {"the first caller again: its record comes back to the front", "u-s", 100, again, 2, 4},
      {"more than a minute later: a new record", "u-s", 61'000, again, 3, std::nullopt},
      {"an answered call", "u-s", 0, std::nullopt, 4, std::nullopt},
      {"a repeat right after it is a record of its own", "u-s", 100, again, 5, std::nullopt},
  };
  clock_->set_wall(1'700'000'000'000);
  for (const auto& s : steps) {
    clock_->advance(std::chrono::milliseconds(s.after_ms));
    const std::string body = s.meta ? "Cevapsız sesli arama" : "Gelen sesli arama · 0:10";
    ASSERT_TRUE(run(*client_, calls::record_call(*client_, state(), s.conv, body, false, s.meta))) << s.proves;
    const auto records = log();
    ASSERT_EQ(records.size(), s.records) << s.proves;
    EXPECT_EQ(records.front().peer, s.conv) << s.proves;
    EXPECT_EQ(records.front().count, s.front_count) << s.proves;
    // Counting a try also moves the record's time to now, which is what keeps the minute running
    // on.
    EXPECT_EQ(records.front().ts, now_ms(*client_)) << s.proves;
  }
  // Five of the eight steps make a new record: the first, fourth, sixth, seventh and eighth. The
  // "calls" event is sent for the counted tries as well, since the log changed.
  EXPECT_EQ(count("message"), 5u) << "a try counted on a record writes no chat line";
  EXPECT_EQ(count("calls"), std::size(steps));
}

TEST_F(CallLogTest, TheThousandAndFirstRecordDropsTheOldest) {
  for (int i = 0; i < 1001; ++i) {
    // Gives each record its own time, 1000 to 2000, so that the dropped one can be told by its
    // time.
    clock_->set_wall(1'000 + i);
    ASSERT_TRUE(run(*client_, calls::record_call(*client_, state(), "u-p", "Gelen", false, std::nullopt)));
  }
  const auto records = log();
  ASSERT_EQ(records.size(), 1000u);
  EXPECT_EQ(records.front().ts, 2000);
  EXPECT_EQ(records.back().ts, 1001) << "the first record is gone";
}

TEST_F(CallLogTest, RecordsMadeAtOnceAreAllKept) {
  // Two times 40 stays far below the log's limit of 1000, so a shortfall can only mean that one
  // thread's write overwrote the other's.
  constexpr int PER_THREAD = 40;
  auto work = [&](const std::string& conv) {
    for (int i = 0; i < PER_THREAD; ++i)
      ASSERT_TRUE(run(*client_, calls::record_call(*client_, state(), conv, "Gelen", false, std::nullopt)));
  };
  std::thread a(work, "u-a");
  std::thread b(work, "u-b");
  a.join();
  b.join();
  EXPECT_EQ(log().size(), 2u * PER_THREAD);
}

TEST_F(CallLogTest, RebuildTakesOneToOneCallMessagesOnce) {
  for (const char* id : {"u-a", "u-b", "u-c"}) {
    store::Contact c;
    c.user_id = id;
    save(c);
  }
  store::Contact group;
  group.user_id = "g_1";
  group.group.emplace();
  save(group);
  // u-a: one old call behind 2000 newer texts, so beyond what is read.
  save_call_message("u-a", 1, "Giden arama · 1:00");
  for (int i = 0; i < 2000; ++i) save_call_message("u-a", 10 + i, "merhaba", "text");
  // u-b: more calls than the log keeps, u-c: a few at the same times.
  for (int i = 0; i < 1000; ++i) save_call_message("u-b", 5000 + i, "Gelen arama");
  for (int i = 0; i < 3; ++i) save_call_message("u-c", 5999 + i, "Cevapsız arama");
  save_call_message("g_1", 9000, "Gelen arama");

  const auto records = log();
  ASSERT_EQ(records.size(), 1000u);
  EXPECT_TRUE(std::is_sorted(records.begin(), records.end(),
                             [](const CallRecord& x, const CallRecord& y) { return x.ts > y.ts; }));
  // The group call at 9000 would stand here had it been taken.
  EXPECT_EQ(records.front().ts, 6001);
  EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const CallRecord& r) { return r.peer == "u-c"; }), 3);
  EXPECT_TRUE(std::none_of(records.begin(), records.end(),
                           [](const CallRecord& r) { return r.peer == "g_1" || r.peer == "u-a"; }));

  // Stored: a later read does not rebuild (the ids would be new).
  const auto again = log();
  EXPECT_EQ(again, records);
}

TEST_F(CallLogTest, AnEmptyRebuildIsStoredToo) {
  EXPECT_TRUE(log().empty());
  // Message and contact together would qualify for a rebuild, so the empty second read shows that
  // the stored empty log was used.
  save_call_message("u-late", 5, "Gelen arama");
  store::Contact c;
  c.user_id = "u-late";
  save(c);
  EXPECT_TRUE(log().empty()) << "rebuilt only once";
}

TEST_F(CallLogTest, AnUnreadableLogIsRebuiltAndKeptAside) {
  record("u-p", "Giden arama", true);
  {
    // The block ends the store lock before `record` needs the store again.
    auto locked = store().lock();
    // Plain SQL bypasses the sealing, so the stored bytes cannot be opened as a log.
    ASSERT_TRUE(locked.conn().exec("INSERT OR REPLACE INTO kv (k, v) VALUES ('call_log', zeroblob(40))"));
  }
  const auto before = count("calls");
  record("u-p", "Gelen arama", false);
  const auto rebuilt = log();
  // The rebuild has to run before the new call's message is saved; otherwise that call would be
  // found among the messages and then added again, giving three.
  ASSERT_EQ(rebuilt.size(), 2u) << "rebuilt from the call messages, then the new one";
  EXPECT_FALSE(rebuilt[0].out);
  EXPECT_TRUE(rebuilt[1].out);
  // One event covers both the rebuild and the new record.
  EXPECT_EQ(count("calls"), before + 1);
  EXPECT_EQ(store::kv_get_sealed(store(), store::unreadable_key(store::kv_keys::CALL_LOG)).value(),
            std::vector<std::uint8_t>(40, 0));
}

TEST_F(CallLogTest, DeletingForgetsTheNamedRecordsOrAll) {
  for (int i = 0; i < 3; ++i) record("u-p", "Gelen arama", false);
  const auto before = log();
  const std::size_t calls_before = count("calls");

  ASSERT_TRUE(calls::delete_call_records(*client_, state(), {before[1].id, "no-such-record"}));
  EXPECT_EQ(log(), (std::vector<CallRecord>{before[0], before[2]})) << "order kept, unknown ids ignored";
  ASSERT_TRUE(calls::delete_call_records(*client_, state(), {"no-such-record"}));
  EXPECT_EQ(log().size(), 2u);
  // An empty list means everything, so a caller must not pass an empty selection expecting nothing
  // to happen.
  ASSERT_TRUE(calls::delete_call_records(*client_, state(), {}));
  EXPECT_TRUE(log().empty()) << "no ids: every record";
  EXPECT_EQ(count("calls"), calls_before + 3) << "every write is told, an unchanged one too";

}

}  // namespace
}  // namespace lumbrio::client::testing
