// Searching sealed messages: Turkish folding of query and text, the length
// floor, what each search passes over, its limits, and damaged rows.
#include "apps/desktop/store/message_search.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/tests/message_profile.h"
#include "proto/tests/record_cases.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumbrio::store::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs the global and the per-conversation search over messages stored through the real insert
// path, and compares the ids that come back. Both helpers go through ids_of, so a failed search
// appears as a single "error: ..." entry instead of an empty list. Rows that must not open are
// written with plain SQL, past the sealing. The two searches differ in minimum length, in the
// kinds they pass over, in their limits and in how they treat damage, and the tests set them side
// by side.
class Search : public MessageProfile {
 protected:
  void add_text(std::string id, std::string conv, std::int64_t ts, std::string body) {
    add(text_message(std::move(id), std::move(conv), ts, std::move(body)));
  }
  std::vector<std::string> all(std::string_view query) { return ids_of(run_search_all(*store_, query)); }
  std::vector<std::string> in(std::string_view conv, std::string_view query) {
    return ids_of(search_messages(*store_, conv, query));
  }
  // Many rows in one statement, each sealed for nothing: they never open.
  void add_unopenable_rows(int count, std::int64_t first_ts) {
    // The recursion counts i from 0 while i + 1 is below the count, so a count of 3 gives junk0 to
    // junk2 at first_ts, first_ts + 1 and first_ts + 2. The single byte of data is too short to
    // hold a nonce.
    ASSERT_TRUE(sqlite::run(store_->lock().conn(),
                            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
                            "INSERT INTO messages (id, conv, ts, data) SELECT 'junk' || i, 'x', ? + i, x'00' FROM n",
                            std::int64_t{count}, first_ts));
  }
};

TEST_F(Search, TurkishLettersMatchInEveryCase) {
  add_text("lower-dotless", "ayse", 1, "ıspartalı arkadaşlar");
  add_text("capital-undotted", "veli", 2, "Isparta'ya gidiyorum");
  add_text("dotted-inside", "veli", 3, "Güzelİstanbul");
  add_text("other", "veli", 4, "Ankara");
  const struct {
    const char* what;
    const char* query;
    std::vector<std::string> ids;
  } cases[] = {
      {"capitals with undotted I", "ISPARTA", {"capital-undotted", "lower-dotless"}},
      {"small dotted i inside a longer word", "istanbul", {"dotted-inside"}},
      {"dotted capital İ", "İSTANBUL", {"dotted-inside"}},
      {"white space around two letters is trimmed", " \t\u00a0nk\u3000", {"other"}},
  };
  // Hits come newest first, so "ISPARTA" lists the message at time 2 before the one at time 1. It
  // has to match both "ı" and "I", while "i" and "İ" both have to find "İstanbul".
  for (const auto& c : cases) EXPECT_EQ(all(c.query), c.ids) << c.what;
}

TEST_F(Search, GlobalSearchNeedsTwoCharactersAndDoesNotReadTheDatabaseBelow) {
  add_text("m1", "ayse", 1, "a");
  // With the table renamed, a query on it fails, so an empty result shows that the search returned
  // before reaching the database. The last check, with two letters, proves that the trap works.
  ASSERT_TRUE(store_->lock().conn().exec("ALTER TABLE messages RENAME TO gone"));
  EXPECT_THAT(all("a"), IsEmpty());
  EXPECT_THAT(all(" a "), IsEmpty());
  // Two code points, a letter and a combining dot, but the length is measured after folding, which
  // leaves one.
  EXPECT_THAT(all("a\u0307"), IsEmpty()) << "folds to one character";
  EXPECT_THAT(all("ab"), ElementsAre("error: no such table: messages"));
}

TEST_F(Search, GlobalSearchPassesOverCallsSystemDeletedAndViewOnce) {
  auto with = [](ChatMessage m, auto change) {
    change(m);
    return m;
  };
  add(with(text_message("call", "ayse", 1, "kayıp arama"), [](ChatMessage& m) { m.kind = "call"; }));
  add(with(text_message("system", "g_1", 2, "kayıp grup"), [](ChatMessage& m) { m.kind = "system"; }));
  add(with(text_message("deleted", "ayse", 3, "kayıp"), [](ChatMessage& m) { m.deleted = true; }));
  add(with(text_message("once", "ayse", 4, "kayıp"), [](ChatMessage& m) { m.once = true; }));
  add(with(text_message("file", "ayse", 5, "başlık"),
           [](ChatMessage& m) {
             m.kind = "file";
             m.file = Attachment{proto::testing::photo_ref(), true};
             // The caption does not hold the searched word, so this message can match only by its
             // file name, whose capital "I" must fold to "ı".
             m.file->r.name = "KAYIP_belge.pdf";
           }));
  add_text("text", "ayse", 6, "Kayıp");

  EXPECT_THAT(all("kayıp"), ElementsAre("text", "file")) << "a file name matches when the caption does not";
  // The call at time 1 and the deleted message at time 3 are left out here too; only view-once and
  // system entries are treated differently from the global search.
  EXPECT_THAT(in("ayse", "kayıp"), ElementsAre("text", "file", "once")) << "in one conversation view-once counts";
  EXPECT_THAT(in("g_1", "kayıp"), ElementsAre("system")) << "and so do system entries";
  EXPECT_THAT(in("ayse", "k"), ElementsAre("text", "file", "once")) << "one character is enough";
  EXPECT_THAT(in("ayse", " \u0307 "), IsEmpty()) << "nothing left after folding";
}

TEST_F(Search, GlobalSearchStopsAtSixtyNewestFirst) {
  // One transaction around the inserts spares a commit for each message.
  ASSERT_TRUE(store_->lock().conn().exec("BEGIN"));
  for (int i = 0; i < 70; ++i) add_text(fmt::format("m{:02}", i), i % 2 ? "ayse" : "veli", i, "bulunan söz");
  ASSERT_TRUE(store_->lock().conn().exec("COMMIT"));
  const auto hits = all("söz");
  ASSERT_EQ(hits.size(), SEARCH_ALL_MAX_HITS);
  EXPECT_EQ(hits.front(), "m69");
  // Of the times 0 to 69 the sixty newest are 69 down to 10, drawn from both conversations.
  EXPECT_EQ(hits.back(), "m10");
}

TEST_F(Search, ConversationSearchStopsAtAHundred) {
  ASSERT_TRUE(store_->lock().conn().exec("BEGIN"));
  for (int i = 0; i < 110; ++i) add_text(fmt::format("m{:03}", i), "ayse", i, "söz");
  // Newer than every other message, so it would come first if the search did not keep to its
  // conversation.
  add_text("elsewhere", "veli", 500, "söz");
  ASSERT_TRUE(store_->lock().conn().exec("COMMIT"));
  const auto hits = in("ayse", "söz");
  ASSERT_EQ(hits.size(), SEARCH_CONV_MAX_HITS);
  EXPECT_EQ(hits.front(), "m109");
  EXPECT_EQ(hits.back(), "m010");
}

TEST_F(Search, ConversationSearchReadsEveryPageOnceAcrossEqualTimes) {
  ASSERT_TRUE(store_->lock().conn().exec("BEGIN"));
  std::vector<std::string> expected;
  for (int i = 0; i < 1234; ++i) {
    // Multiples of 97 below 1234 give 13 hits and the three around 500 make 16, well under the
    // conversation search's limit, so nothing is missing because of the cut.
    const bool hit = i % 97 == 0 || i == 499 || i == 500 || i == 501;
    // Half share one time, so a page may end among equal times.
    add_text(fmt::format("m{:04}", i), "ayse", i < 700 ? 7 : i, hit ? "bulunan" : "başka");
    if (hit) expected.push_back(fmt::format("m{:04}", i));
  }
  ASSERT_TRUE(store_->lock().conn().exec("COMMIT"));
  auto hits = in("ayse", "bulunan");
  // Order among equal times is not what is tested. The padded ids sort by number, and the full
  // comparison catches a row lost between pages as well as one read twice.
  std::sort(hits.begin(), hits.end());
  EXPECT_EQ(hits, expected);
}

TEST_F(Search, DamagedRowsAreSkippedGloballyButFailAConversationSearch) {
  add_text("m1", "ayse", 1, "aranan");
  add_text("m2", "ayse", 2, "aranan");
  add_text("m3", "ayse", 3, "aranan");
  // The bytes are intact but were sealed for m1, and opening them under the id m2 fails.
  set_raw_data("m2", raw_data("m1"));
  EXPECT_THAT(all("aranan"), ElementsAre("m3", "m1"));
  EXPECT_THAT(in("ayse", "aranan"), ElementsAre("error: yerel kayıt çözülemedi"));
}

TEST_F(Search, OnlyTheNewestFiftyThousandAreExamined) {
  add_text("old", "ayse", 1, "eski söz");
  add_text("kept", "ayse", 2, "eski söz");
  // These rows are all newer than the two messages. With "kept" they fill the scan limit exactly,
  // so "old" is one row too far. Rows that cannot be opened thus use up the limit although they
  // yield no hit.
  add_unopenable_rows(SEARCH_SCAN_LIMIT - 1, 1000);
  EXPECT_THAT(all("söz"), ElementsAre("kept"));
}

}  // namespace
}  // namespace lumbrio::store::testing
