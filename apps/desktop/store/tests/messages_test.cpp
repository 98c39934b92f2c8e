// The messages table: insert once, rewrite, pages by time and channel, day
// numbers, the first message at a time, damaged rows, and the indexes the
// queries are served by.
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/record_names.h"
#include "apps/desktop/store/sealing.h"
#include "apps/desktop/store/tests/message_profile.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

namespace lumbrio::store::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

// Exercises the messages table through its public functions and then looks beneath them: at the
// clear columns, the sealed bytes and the query plans. Conversation and channel are stored as
// keyed tags, so the fixture computes the same tags to compare rows. Most query tests fill one
// conversation, add a decoy in another and run a table of cases with different channels, bounds or
// limits. The last test traces the SQL the store runs and checks which index serves it.
constexpr std::int64_t DAY_MS = 86400000;
constexpr std::int64_t HOUR_MS = 3600000;

// Gives "id xcount", "none" or the error's text, so one string comparison covers all three
// outcomes.
std::string shown(const Result<std::optional<FirstMessage>>& first) {
  if (!first) return "error: " + first.error().text();
  if (!*first) return "none";
  return (*first)->id + " x" + std::to_string((*first)->count);
}

class Messages : public MessageProfile {
 protected:
  // The clear columns of a row, "conv|ts|expires|ch", NULL written as such.
  std::string columns(std::string_view id) {
    // IFNULL is needed because joining NULL with || makes the whole text NULL. The conv and ch
    // parts come out as tags, not as the names a caller passed in.
    auto stmt = sqlite::Statement::prepare(store_->lock().conn(),
                                           "SELECT conv || '|' || ts || '|' || IFNULL(expires, 'NULL') || '|' || "
                                           "IFNULL(ch, 'NULL') FROM messages WHERE id = ?",
                                           id)
                    .value();
    if (!stmt.step().value()) return "no row";
    return std::string(stmt.column_text(0).value());
  }
  std::string conv_tag(std::string_view conv) { return record_tag(store_->tag_key(), names::message_conv_tag(conv)); }
  // The conversation goes into the channel's tag, so equal channel names in two conversations
  // leave different values in the column.
  std::string channel_tag(std::string_view conv, std::string_view ch) {
    return record_tag(store_->tag_key(), names::message_channel_tag(conv, ch));
  }
  std::vector<std::string> page(std::string_view conv, std::optional<std::int64_t> before,
                                std::optional<std::uint32_t> limit, ChannelArg ch) {
    auto got = query_messages_page(*store_, conv, before, limit, ch);
    if (!got) return {"error: " + got.error().text()};
    std::vector<std::string> ids = ids_of(got->messages);
    // Unreadable ids are put after the readable ones whatever their time, so their place in the
    // list says nothing about where the row lies.
    for (const auto& id : got->unreadable_ids) ids.push_back("unreadable " + id);
    return ids;
  }
};

TEST_F(Messages, InsertingAnIdTwiceKeepsTheFirstRow) {
  ChatMessage first = text_message("m1", "ayse", 10, "ilk");
  first.expires_at = 99;
  add(first);
  const auto stored = raw_data("m1");

  // Differs from the first in conversation, time, text, channel and expiry, so a change to any of
  // those columns would show.
  ChatMessage second = text_message("m1", "veli", 20, "ikinci", "c1");
  auto again = insert_message(*store_, second);
  ASSERT_TRUE(again) << again.error().text();
  // A repeated id is reported as success with false, not as an error.
  EXPECT_FALSE(*again);
  EXPECT_EQ(raw_data("m1"), stored);
  EXPECT_EQ(columns("m1"), conv_tag("ayse") + "|10|99|NULL");
  EXPECT_EQ(load_message(*store_, "m1").value(), first);
}

TEST_F(Messages, ChannelColumnHoldsATagOnlyForANamedChannel) {
  add("none", "g_1", 1);
  // An empty channel name is stored as NULL, the same as no channel, so the main channel has a
  // single form in the table.
  add("empty", "g_1", 2, "");
  add("named", "g_1", 3, "c1");
  EXPECT_EQ(columns("none"), conv_tag("g_1") + "|1|NULL|NULL");
  EXPECT_EQ(columns("empty"), conv_tag("g_1") + "|2|NULL|NULL");
  EXPECT_EQ(columns("named"), conv_tag("g_1") + "|3|NULL|" + channel_tag("g_1", "c1"));
  EXPECT_NE(channel_tag("g_1", "c1"), channel_tag("g_2", "c1")) << "a channel tag belongs to its conversation";
}

TEST_F(Messages, UpdateRewritesRecordAndTimesButNeverTheConversation) {
  add("m1", "g_1", 10, "c1");
  // Names another conversation and no channel. The row must keep the tags it was inserted with,
  // while time, expiry and the sealed record follow the new message.
  ChatMessage moved = text_message("m1", "g_2", 30, "düzeltildi");
  moved.expires_at = 500;
  ASSERT_TRUE(update_message(*store_, moved));
  EXPECT_EQ(columns("m1"), conv_tag("g_1") + "|30|500|" + channel_tag("g_1", "c1"));
  EXPECT_EQ(load_message(*store_, "m1").value()->body, "düzeltildi");

  // Clearing the expiry must write NULL; leaving the column alone would keep the old 500.
  moved.expires_at.reset();
  ASSERT_TRUE(update_message(*store_, moved));
  EXPECT_EQ(columns("m1"), conv_tag("g_1") + "|30|NULL|" + channel_tag("g_1", "c1"));
}

TEST_F(Messages, MissingIdsAreNoError) {
  EXPECT_TRUE(update_message(*store_, text_message("yok", "ayse", 1)));
  EXPECT_TRUE(delete_message(*store_, "yok"));
  auto loaded = load_message(*store_, "yok");
  ASSERT_TRUE(loaded);
  // A missing row is a successful load with nothing in it, so callers have to check both levels.
  EXPECT_FALSE(*loaded);
  EXPECT_EQ(columns("yok"), "no row");

  add("m1", "ayse", 1);
  ASSERT_TRUE(delete_message(*store_, "m1"));
  EXPECT_FALSE(load_message(*store_, "m1").value());
}

TEST_F(Messages, LoadBeforeGivesTheNewestBelowTheBoundOldestFirst) {
  // Stored out of time order, so a result in insertion order would not pass.
  add("m10", "ayse", 10);
  add("m40", "ayse", 40);
  add("m20", "ayse", 20);
  add("m30a", "ayse", 30);
  add("m30b", "ayse", 30);
  add("other", "veli", 25);
  const struct {
    const char* what;
    std::optional<std::int64_t> before;
    std::uint32_t limit;
    std::vector<std::string> ids;
  } cases[] = {
      {"no bound", std::nullopt, 3, {"m30a", "m30b", "m40"}},
      {"equal times keep their insertion order", std::nullopt, 10, {"m10", "m20", "m30a", "m30b", "m40"}},
      {"a message at the bound is left out", 30, 3, {"m10", "m20"}},
      {"nothing older", 10, 3, {}},
      {"limit 0", std::nullopt, 0, {}},
      {"a cut between equal times keeps the later one", 31, 1, {"m30b"}},
  };
  for (const auto& c : cases) {
    // The limit takes the newest rows first and the list is then given oldest first. With bound 31
    // and limit 1 both messages at time 30 qualify, and m30b, stored later, counts as the newer
    // one.
    EXPECT_EQ(ids_of(load_messages_before(*store_, "ayse", c.before, c.limit)), c.ids) << c.what;
  }
}

TEST_F(Messages, PagesSelectByChannel) {
  add("main", "g_1", 1);
  add("empty", "g_1", 2, "");
  add("c1", "g_1", 3, "c1");
  add("c2", "g_1", 4, "c2");
  // Shares its channel name with a message in g_1 and must stay out of that conversation's page.
  add("c1-elsewhere", "g_2", 5, "c1");
  const struct {
    const char* what;
    // The argument has three meanings: nullopt for every channel, "" for messages without a
    // channel, and a name for that channel alone.
    ChannelArg ch;
    std::optional<std::int64_t> before;
    std::vector<std::string> ids;
  } cases[] = {
      {"no channel: every channel together", std::nullopt, std::nullopt, {"main", "empty", "c1", "c2"}},
      {"the empty channel: messages without one", "", std::nullopt, {"main", "empty"}},
      {"a named channel", "c1", std::nullopt, {"c1"}},
      {"a channel no message has", "c9", std::nullopt, {}},
      {"the bound applies within a channel", "", 2, {"main"}},
      {"the bound applies across channels", std::nullopt, 4, {"main", "empty", "c1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(page("g_1", c.before, std::nullopt, c.ch), c.ids) << c.what;
}

TEST_F(Messages, PageLimits) {
  ASSERT_TRUE(store_->lock().conn().exec("BEGIN"));
  // The cut at PAGE_MAX can show only if the conversation holds more rows than that.
  for (int i = 0; i < 5001; ++i) add(fmt::format("m{:05}", i), "ayse", i);
  ASSERT_TRUE(store_->lock().conn().exec("COMMIT"));
  const struct {
    const char* what;
    std::optional<std::uint32_t> limit;
    std::size_t count;
  } cases[] = {
      {"no limit gives the default", std::nullopt, PAGE_DEFAULT},
      {"a large limit is cut", 100000, PAGE_MAX},
      {"limit 0 gives none", 0, 0},
      {"a small limit", 7, 7},
  };
  for (const auto& c : cases) {
    const auto ids = page("ayse", std::nullopt, c.limit, std::nullopt);
    ASSERT_EQ(ids.size(), c.count) << c.what;
    // back() on an empty vector is undefined, and the limit 0 case gives one. In the others the
    // last id must be the newest message, which proves that a cut drops the old end.
    if (!ids.empty()) {
      EXPECT_EQ(ids.back(), "m05000") << c.what << ": newest last";
    }
  }
}

TEST_F(Messages, DayNumbersFollowTheOffset) {
  const std::int64_t day = 19000;
  // With an offset of 180 minutes 21:30 becomes 00:30 on day + 1. The noon message becomes 15:00
  // and stays on its day, so only one of the two moves.
  add("late", "g_1", day * DAY_MS + 21 * HOUR_MS + 30 * 60000);  // 21:30 UTC
  add("noon", "g_1", (day - 3) * DAY_MS + 12 * HOUR_MS, "c1");
  // Belongs to another conversation; its day must not turn up in any case.
  add("other", "g_2", (day + 9) * DAY_MS);
  const struct {
    const char* what;
    ChannelArg ch;
    std::int64_t offset_min;
    std::vector<std::int64_t> days;
  } cases[] = {
      {"UTC", std::nullopt, 0, {day, day - 3}},
      {"three hours east moves 21:30 to the next day", std::nullopt, 180, {day + 1, day - 3}},
      {"a day west", std::nullopt, -1440, {day - 1, day - 4}},
      {"the main channel only", "", 180, {day + 1}},
      {"one channel only", "c1", 0, {day - 3}},
  };
  for (const auto& c : cases) {
    auto days = query_message_days(*store_, "g_1", c.ch, c.offset_min);
    ASSERT_TRUE(days) << c.what << ": " << days.error().text();
    // Compared without regard to order, so no order of the days is promised here.
    EXPECT_THAT(*days, ::testing::UnorderedElementsAreArray(c.days)) << c.what;
  }

  add("same-day", "g_1", day * DAY_MS + HOUR_MS);
  // 01:00 and 21:30 fall on one day and give one entry. The noon message is in c1 and so outside
  // the main channel.
  EXPECT_THAT(query_message_days(*store_, "g_1", "", 0).value(), UnorderedElementsAre(day)) << "each day once";
  EXPECT_THAT(query_message_days(*store_, "yok", std::nullopt, 0).value(), IsEmpty());
  // So many minutes do not fit into 64 bits once turned into milliseconds; the offset is refused
  // with an error instead of giving wrong days.
  EXPECT_EQ(query_message_days(*store_, "g_1", std::nullopt, INT64_MAX / 1000).error().text(), "geçersiz saat farkı");
}

TEST_F(Messages, FirstMessageAtCountsFromTheFoundOne) {
  add("a", "g_1", 10);
  add("b", "g_1", 20, "c1");
  add("c", "g_1", 20);
  add("d", "g_1", 30, "");
  add("e", "g_1", 40, "c1");
  const struct {
    const char* what;
    ChannelArg ch;
    std::int64_t ts;
    const char* result;
  } cases[] = {
      {"at the oldest: every message", std::nullopt, 10, "a x5"},
      {"equal times: the one stored first", std::nullopt, 20, "b x4"},
      {"after the newest", std::nullopt, 41, "none"},
      {"main channel", "", 11, "c x2"},
      {"main channel at its oldest", "", 10, "a x3"},
      {"named channel", "c1", 21, "e x1"},
      {"unknown channel", "c9", 0, "none"},
  };
  // The count takes in the found message and those after it within the chosen channel. At time 20
  // over all channels that is b, c, d and e, hence 4, with b ahead of c because it was stored
  // first. In the main channel from 11 only c and d remain.
  for (const auto& c : cases) EXPECT_EQ(shown(query_first_message_at(*store_, "g_1", c.ch, c.ts)), c.result) << c.what;
}

TEST_F(Messages, ADamagedRowIsSkippedByPagesAndNamed) {
  add("m1", "ayse", 10);
  add("m2", "ayse", 20);
  add("m3", "ayse", 30);
  const struct {
    const char* what;
    std::function<std::vector<std::uint8_t>()> data;
    const char* error;
  } cases[] = {
      {"shorter than a nonce", [] { return std::vector<std::uint8_t>(10, 7); }, "bozuk kayıt"},
      {"sealed for another id", [&] { return raw_data("m1"); }, "yerel kayıt çözülemedi"},
  };
  // Kept so that the row can be repaired at the end; that it then reads normally shows that a
  // failed read leaves no mark on the message.
  const auto original = raw_data("m2");
  for (const auto& c : cases) {
    set_raw_data("m2", c.data());
    EXPECT_EQ(load_message(*store_, "m2").error().text(), c.error) << c.what;
    EXPECT_THAT(page("ayse", std::nullopt, std::nullopt, std::nullopt), ElementsAre("m1", "m3", "unreadable m2"))
        << c.what;
    // The bound of 20 leaves m2 itself out, so no unreadable id is named.
    EXPECT_THAT(page("ayse", 20, std::nullopt, ""), ElementsAre("m1")) << c.what << ": a page before it still reads";
    // Finding and counting work on the clear columns, so the damaged m2 still counts among the
    // three.
    EXPECT_EQ(shown(query_first_message_at(*store_, "ayse", std::nullopt, 0)), "m1 x3") << c.what << ": not opened";
  }
  set_raw_data("m2", original);
  EXPECT_THAT(page("ayse", std::nullopt, std::nullopt, std::nullopt), ElementsAre("m1", "m2", "m3"));
}

// Records the SQL of every statement the store runs and explains its plan.
class PlanRecorder {
 public:
  // SQLite keeps this object's address as the callback's context, so the recorder must stay in
  // place and must not outlive the store it refers to.
  explicit PlanRecorder(Store& store) : store_(store) {
    sqlite3_trace_v2(store_.lock().conn().get(), SQLITE_TRACE_STMT, &PlanRecorder::on_statement, this);
  }
  // Without this the connection would go on calling into a destroyed object.
  ~PlanRecorder() { sqlite3_trace_v2(store_.lock().conn().get(), 0, nullptr, nullptr); }

  // The plan steps of every SELECT recorded, then forgets them.
  std::string take_plans() {
    // Tracing is off while the plans are read, so that statements prepared here cannot reach the
    // callback and alter sql_ during the loop over it.
    sqlite3_trace_v2(store_.lock().conn().get(), 0, nullptr, nullptr);
    std::string plans;
    for (const auto& sql : sql_) {
      // The recorded text still has its "?" marks. They stay unbound, which is enough to explain a
      // plan, and this is why the expected steps read "ts<?".
      auto stmt = sqlite::Statement::prepare(store_.lock().conn(), "EXPLAIN QUERY PLAN " + sql).value();
      while (stmt.step().value()) plans += std::string(stmt.column_text(3).value()) + "\n";
    }
    sql_.clear();
    sqlite3_trace_v2(store_.lock().conn().get(), SQLITE_TRACE_STMT, &PlanRecorder::on_statement, this);
    return plans;
  }

 private:
  // Static because SQLite takes a plain C function; the recorder comes back through the context
  // argument. Only statements whose text begins with SELECT are kept, so inserts and transaction
  // commands are ignored.
  static int on_statement(unsigned, void* self, void* stmt, void*) {
    const std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    if (sql.starts_with("SELECT")) static_cast<PlanRecorder*>(self)->sql_.push_back(sql);
    return 0;
  }
  Store& store_;
  std::vector<std::string> sql_;
};

TEST_F(Messages, QueriesAreServedByTheConversationIndexes) {
  add("m1", "g_1", 10, "c1");
  PlanRecorder plans(*store_);
  const struct {
    const char* what;
    // Returns whether the query succeeded, so a failing query is not mistaken for one with a bad
    // plan.
    std::function<bool()> run;
    const char* index;
  } cases[] = {
      {"page of every channel", [&] { return bool(query_messages_page(*store_, "g_1", 5, 10, std::nullopt)); },
       "messages_conv_ts (conv=? AND ts<?)"},
      {"page of the main channel", [&] { return bool(query_messages_page(*store_, "g_1", 5, 10, "")); },
       "messages_conv_ch_ts (conv=? AND ch=? AND ts<?)"},
      {"page of a channel", [&] { return bool(query_messages_page(*store_, "g_1", 5, 10, "c1")); },
       "messages_conv_ch_ts (conv=? AND ch=? AND ts<?)"},
      {"days of every channel", [&] { return bool(query_message_days(*store_, "g_1", std::nullopt, 0)); },
       "COVERING INDEX messages_conv_ts (conv=?)"},
      {"days of a channel", [&] { return bool(query_message_days(*store_, "g_1", "c1", 0)); },
       "COVERING INDEX messages_conv_ch_ts (conv=? AND ch=?)"},
      {"first message of every channel", [&] { return bool(query_first_message_at(*store_, "g_1", std::nullopt, 0)); },
       "COVERING INDEX messages_conv_ts (conv=? AND ts>?)"},
      {"first message of a channel", [&] { return bool(query_first_message_at(*store_, "g_1", "c1", 0)); },
       "COVERING INDEX messages_conv_ch_ts (conv=? AND ch=? AND ts>?)"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.run()) << c.what;
    // Taking the plans also empties the record, so each case sees only its own statements.
    const std::string plan = plans.take_plans();
    // COVERING in the expected text means that the index alone answers the query and no table row
    // is read. Pages cannot have that, since they need the sealed data.
    EXPECT_THAT(plan, HasSubstr(c.index)) << c.what;
    EXPECT_THAT(plan, Not(HasSubstr("SCAN"))) << c.what;
    // SQLite reports a separate sort as a temporary B-tree "FOR ORDER BY"; its absence shows that
    // the index already delivers the rows in order.
    EXPECT_THAT(plan, Not(HasSubstr("FOR ORDER BY"))) << c.what;
  }
}

}  // namespace
}  // namespace lumbrio::store::testing
