// The conversation and history commands through the dispatcher, with their
// arguments as the page sends them, on a real registered profile.
#include "apps/desktop/main/bridge/tests/bridge_fixture.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/sqlite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace lumbrio::bridge::testing {
namespace {

// Runs the conversation, history, search and read-mark commands on the store of one profile
// registered offline. Tests write rows straight into that store, send JSON as the page would and
// compare the ids that values() pulls out of the answer. As helpers and commands share one store,
// a test can also damage a row or read it back between two calls.
class ConversationCommands : public BridgeTest {
 protected:
  // Registration comes before opening, so the client finds its identity in place, and me_ keeps
  // the user id for the test of the own conversation. A profile opened without it, as p2 below,
  // cannot open conversations.
  void SetUp() override {
    me_ = register_offline("p1");
    client_ = open("p1");
    activate(client_);
    start(command_table());
  }

  store::Store& store() { return *client_->store; }

  // The defaults make a plain received text outside any channel; tests for system, view-once or
  // deleted messages change the fields afterwards.
  static store::ChatMessage make(std::string id, std::string conv, std::int64_t ts, std::string body = "yazı",
                                  std::optional<std::string> ch = std::nullopt) {
    store::ChatMessage m;
    m.id = std::move(id);
    m.conv = std::move(conv);
    m.ts = ts;
    m.body = std::move(body);
    m.status = "received";
    m.ch = std::move(ch);
    return m;
  }
  // The insert has to succeed and also return true; a failed result or a false one fails the test.
  void add(const store::ChatMessage& m) { EXPECT_TRUE(store::insert_message(store(), m).value()); }
  void add(std::string id, std::string conv, std::int64_t ts, std::string body = "yazı",
           std::optional<std::string> ch = std::nullopt) {
    add(make(std::move(id), std::move(conv), ts, std::move(body), std::move(ch)));
  }
  void add_contact(std::string id, std::int64_t last_ts) {
    store::Contact c;
    c.user_id = std::move(id);
    c.last_ts = last_ts;
    ASSERT_TRUE(store::save_contact(store(), c));
  }
  // Many rows in one transaction of the store's one connection.
  void add_many(std::string_view conv, int count) {
    // The lock is a temporary that ends with the statement, which leaves the connection free for
    // the inserts between BEGIN and COMMIT.
    ASSERT_TRUE(store::sqlite::run(store().lock().conn(), "BEGIN"));
    // Row i has the id m<i> and the time 1000 + i, so a test can work out a message's time from
    // its id.
    for (int i = 0; i < count; ++i) add("m" + std::to_string(i), std::string(conv), 1000 + i);
    ASSERT_TRUE(store::sqlite::run(store().lock().conn(), "COMMIT"));
  }
  // One byte of a sealed row changed, as a bad disk would (never to the
  // value it already had: the sealed bytes are random).
  void damage(std::string_view table, std::string_view where) {
    // substr counts from 1: bytes 1 to 30 stay, byte 31 becomes 00, or 01 if it was 00 already,
    // and the rest follows from byte 32, so the length does not change. Joining with || gives text
    // in SQLite, hence the cast back to a blob. `where` is pasted in as SQL.
    const std::string sql = "UPDATE " + std::string(table) +
                            " SET data = CAST(substr(data, 1, 30) || "
                            "CASE WHEN substr(data, 31, 1) = X'00' THEN X'01' ELSE X'00' END || "
                            "substr(data, 32) AS BLOB) WHERE " +
                            std::string(where);
    ASSERT_TRUE(store::sqlite::run(store().lock().conn(), sql));
  }

  // The answer's JSON; a failure shows as "error: " and its text.
  std::string answer(const std::string& name, const std::string& json) {
    const Answered a = call(name, json);
    return a.kind == Answer::Kind::error ? "error: " + a.text : a.text;
  }
  // The values of `key` in a list of views, in order.
  static std::vector<std::string> values(const std::string& json, const std::string& key = "id") {
    std::vector<std::string> out;
    // Matches string values only, up to the next quote, so a null or a number is passed over and
    // an escaped quote would cut the value short. The key is matched with its opening quote, so
    // `id` does not also find `userId`.
    const std::regex re("\"" + key + "\":\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), re); it != std::sregex_iterator(); ++it)
      out.push_back((*it)[1]);
    return out;
  }
  std::vector<std::string> page(const std::string& json) { return values(answer("messages", json)); }
  std::vector<std::string> conversation_ids() { return values(answer("conversations", "{}"), "userId"); }

  client::Me me_;
  std::shared_ptr<client::Client> client_;
};

using Ids = std::vector<std::string>;

TEST_F(ConversationCommands, OpeningCreatesTheConversationAndKeepsItsUserName) {
  EXPECT_EQ(answer("conversations", "{}"), "[]") << "a new account";
  const std::string first = answer("open_conversation", R"({"userId":"u-ayse","username":"ayse"})");
  EXPECT_EQ(values(first, "userId"), Ids{"u-ayse"});
  EXPECT_NE(first.find(R"("username":"ayse")"), std::string::npos) << first;
  // A second opening of the same id: the record is reused, which the single entry in the list at
  // the end confirms.
  const std::string again = answer("open_conversation", R"({"userId":"u-ayse","username":null})");
  EXPECT_NE(again.find(R"("username":"ayse")"), std::string::npos) << "a null name keeps the stored one: " << again;

  auto stored = store::load_contact(store(), "u-ayse").value();
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->trusted);
  EXPECT_EQ(conversation_ids(), Ids{"u-ayse"});
}

// The user's own id opens Kayıtlı Mesajlar, made on first use, whose record
// is no contact: neither trusted nor given the name a caller passed.
TEST_F(ConversationCommands, OpeningTheOwnIdMakesSavedMessages) {
  const std::string own = R"({"userId":")" + me_.user_id + R"(","username":"ben"})";
  const std::string view = answer("open_conversation", own);
  EXPECT_EQ(values(view, "userId"), Ids{me_.user_id});
  EXPECT_EQ(view.find(R"("username":"ben")"), std::string::npos) << view;
  auto stored = store::load_contact(store(), me_.user_id).value();
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->trusted);
  // The whole view is compared, so a second opening may not change even one field of it.
  EXPECT_EQ(answer("open_conversation", own), view) << "opened again, it stays as it was";
  EXPECT_EQ(conversation_ids(), Ids{me_.user_id});
}

TEST_F(ConversationCommands, OpeningBeforeRegistrationIsRefused) {
  // Only opening needs the registration; listing still works for this profile and is simply empty.
  activate(open("p2"));
  EXPECT_EQ(answer("open_conversation", R"({"userId":"u-ayse","username":null})"), "error: kayıt yok");
  EXPECT_EQ(answer("conversations", "{}"), "[]");
}

TEST_F(ConversationCommands, ListsNewestFirstWithEmptyConversationsLast) {
  // The times are 0, 5, 9, 5 and 7, saved out of order, so the list cannot come out right by
  // insertion order. Expected are u-new, g_left, the two at 5, then u-none, whose time 0 stands
  // for a conversation without messages.
  add_contact("u-none", 0);
  add_contact("u-old", 5);
  add_contact("u-new", 9);
  add_contact("u-old-too", 5);
  add_contact("g_left", 7);
  const Ids ids = conversation_ids();
  ASSERT_EQ(ids.size(), 5u) << "nothing filtered";
  EXPECT_EQ(ids[0], "u-new");
  EXPECT_EQ(ids[1], "g_left");
  EXPECT_EQ(Ids(ids.begin() + 2, ids.begin() + 4).size(), 2u);
  EXPECT_EQ(ids[4], "u-none");

  // Equal times keep the store's order, call after call.
  auto loaded = store::load_contacts(store()).value();
  Ids same_time;
  for (const auto& c : loaded.contacts)
    if (c.last_ts == 5) same_time.push_back(c.user_id);
  // The two entries at time 5 are compared with the store's own order, which the test reads
  // instead of assuming.
  EXPECT_EQ(Ids(ids.begin() + 2, ids.begin() + 4), same_time);
}

TEST_F(ConversationCommands, PagesAreCappedAndRunOldestFirst) {
  // One row more than the cap of 5000, so a page with a huge limit shows whether the cap holds.
  add_many("u-ayse", 5001);
  EXPECT_EQ(page(R"({"conv":"u-ayse","before":null,"limit":100000,"ch":null})").size(), 5000u);
  const Ids newest = page(R"({"conv":"u-ayse","before":null,"limit":null,"ch":null})");
  ASSERT_EQ(newest.size(), 60u) << "no limit given";
  // The ids run from m0 to m5000, and the newest 60 start at 5000 - 59 = 4941. The page is chosen
  // from the new end but listed oldest first.
  EXPECT_EQ(newest.front(), "m4941");
  EXPECT_EQ(newest.back(), "m5000");
  // Zero is taken as a limit of its own, not as none given.
  EXPECT_EQ(page(R"({"conv":"u-ayse","limit":0})"), Ids{});

  // Paging back from the oldest message received.
  const Ids older = page(R"({"conv":"u-ayse","before":)" + std::to_string(1000 + 4941) + R"(,"limit":2})");
  EXPECT_EQ(older, (Ids{"m4939", "m4940"}));
  // rfind with position 0 matches at the start or not at all, so this is a test for the prefix.
  EXPECT_EQ(answer("messages", R"({"conv":"u-ayse","limit":-1})").rfind("error: invalid args `limit`", 0), 0u);
}

TEST_F(ConversationCommands, ChannelRuleForPagesDaysAndJumps) {
  constexpr std::int64_t DAY = 86'400'000;
  add("main", "g_1", DAY - 60'000);  // 23:59 UTC: the next day at UTC+3
  add("c1-a", "g_1", 2 * DAY, "yazı", "c1");
  add("main-2", "g_1", 3 * DAY);
  add("c1-b", "g_1", 4 * DAY, "yazı", "c1");
  add("other", "g_2", 5 * DAY);

  // The three forms of `ch` differ: null takes all messages of the conversation, an empty text
  // those outside any channel, a name that channel alone. The message in g_2 shows up in none of
  // them.
  EXPECT_EQ(page(R"({"conv":"g_1","ch":null})"), (Ids{"main", "c1-a", "main-2", "c1-b"}));
  EXPECT_EQ(page(R"({"conv":"g_1","ch":""})"), (Ids{"main", "main-2"}));
  EXPECT_EQ(page(R"({"conv":"g_1","ch":"c1"})"), (Ids{"c1-a", "c1-b"}));

  auto days = [&](const std::string& ch, std::int64_t offset) {
    std::string json = answer("message_days", R"({"conv":"g_1","ch":)" + ch + R"(,"offsetMin":)" +
                                                  std::to_string(offset) + "}");
    // Sorting characters tells these lists apart only because the day numbers used here have a
    // single digit.
    std::sort(json.begin(), json.end());  // a set: compare the characters only
    return json;
  };
  auto sorted = [](std::string s) {
    std::sort(s.begin(), s.end());
    return s;
  };
  EXPECT_EQ(days("null", 0), sorted("[0,2,3,4]"));
  // The offset in minutes is added before the day is cut. With 180, 23:59 of day 0 becomes 02:59
  // of day 1, while main-2 stays on day 3.
  EXPECT_EQ(days("\"\"", 180), sorted("[1,3]"));
  // Both channel messages lie exactly at midnight, so one hour less moves them from days 2 and 4
  // to days 1 and 3.
  EXPECT_EQ(days("\"c1\"", -60), sorted("[1,3]"));

  // The time itself counts as found. The number fits the messages from there to the newest under
  // the same channel rule: c1-a, main-2 and c1-b make 3, and without the channel main-2 alone
  // makes 1.
  EXPECT_EQ(answer("first_message_at", R"({"conv":"g_1","ch":null,"ts":)" + std::to_string(2 * DAY) + "}"),
            R"(["c1-a",3])");
  EXPECT_EQ(answer("first_message_at", R"({"conv":"g_1","ch":"","ts":)" + std::to_string(2 * DAY) + "}"),
            R"(["main-2",1])");
  EXPECT_EQ(answer("first_message_at", R"({"conv":"g_1","ch":null,"ts":)" + std::to_string(4 * DAY + 1) + "}"),
            "null")
      << "after the newest message";
}

TEST_F(ConversationCommands, SearchesFoldTurkishCaseAndKeepTheirOwnRules) {
  add("ilik", "u-ayse", 1, "ILIK su");
  add("ist", "u-ayse", 2, "İSTANBUL'dayım");
  add("ab", "u-ayse", 3, "ab istanbul");
  store::ChatMessage system = make("sys", "u-ayse", 4, "{\"istanbul\":1}");
  system.kind = "system";
  add(system);
  store::ChatMessage once = make("once", "u-ayse", 5, "istanbul fotoğrafı");
  once.once = true;
  add(once);
  // A copy of the view-once message, with that flag taken off so that being deleted is its one
  // reason to be left out.
  store::ChatMessage gone = once;
  gone.id = "gone";
  gone.once = false;
  gone.deleted = true;
  add(gone);

  auto search = [&](const std::string& query) {
    return values(answer("search_messages", R"({"conv":"u-ayse","query":")" + query + "\"}"));
  };
  // A query of blanks finds nothing, where an empty pattern would otherwise match every message.
  EXPECT_EQ(search("   "), Ids{});
  EXPECT_EQ(search("ılık"), Ids{"ilik"});
  EXPECT_EQ(search("istanbul"), (Ids{"once", "sys", "ab", "ist"})) << "newest first, system and view-once found";

  auto search_all = [&](const std::string& query) {
    return values(answer("search_all", R"({"query":")" + query + "\"}"));
  };
  // One letter is refused here, and two are enough, as the next line shows.
  EXPECT_EQ(search_all("a"), Ids{}) << "too short";
  EXPECT_EQ(search_all("ab"), Ids{"ab"});
  EXPECT_EQ(search_all("İSTANBUL"), (Ids{"ab", "ist"})) << "no system, view-once or deleted message";
}

TEST_F(ConversationCommands, ADamagedRowLeavesTheRestListedAndIsLeftAsItIs) {
  add_contact("u-ayse", 2);
  add_contact("u-veli", 1);
  // The test damages the row with the lowest rowid and then asks the store which contact is left,
  // so it does not depend on the order of the two saves.
  damage("contacts", "rowid = (SELECT min(rowid) FROM contacts)");
  const auto before = store::load_contacts(store()).value();
  ASSERT_EQ(before.contacts.size(), 1u);
  const std::string kept = before.contacts[0].user_id;

  add("m1", "u-ayse", 1);
  add("m2", "u-ayse", 2);
  add("m3", "u-ayse", 3);
  damage("messages", "id = 'm2'");

  // Listed twice on purpose: the second round must give the same rows but add no further log line,
  // which the counts below check.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(conversation_ids(), Ids{kept});
    EXPECT_EQ(page(R"({"conv":"u-ayse"})"), (Ids{"m1", "m3"}));
  }
  auto count = [&](std::string_view text) {
    const auto lines = logs_.lines();
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_EQ(count("mesaj kaydı okunamadı, atlandı: m2"), 1) << "once per row";
  // A damaged contact is logged by the tag the store reports for it, where a message is logged by
  // its id.
  EXPECT_EQ(count("sohbet kaydı okunamadı, atlandı: " + before.unreadable_tags.at(0)), 1);

  // The same tags after all the calls mean that listing neither removed nor repaired the damaged
  // record.
  EXPECT_EQ(store::load_contacts(store()).value().unreadable_tags, before.unreadable_tags) << "not overwritten";
  EXPECT_FALSE(store::load_message(store(), "m2")) << "still there, still unreadable";
  EXPECT_EQ(answer("search_messages", R"({"conv":"u-ayse","query":"yazı"})").rfind("error: ", 0), 0u)
      << "the search within a conversation still fails on it";
  // The search over all conversations skips the damaged m2 and still finds its neighbours, newest
  // first.
  EXPECT_EQ(values(answer("search_all", R"({"query":"yazı"})")), (Ids{"m3", "m1"}));
}

TEST_F(ConversationCommands, MarkReadClearsTheUnreadStateAndCreatesNothing) {
  store::Contact c;
  c.user_id = "u-ayse";
  // The mark is set by hand on a contact without messages, so the flag alone is what has to be
  // cleared.
  c.marked_unread = true;
  ASSERT_TRUE(store::save_contact(store(), c));
  EXPECT_EQ(answer("mark_read", R"({"conv":"u-ayse"})"), "null");
  EXPECT_FALSE(store::load_contact(store(), "u-ayse").value()->marked_unread);

  // An unknown conversation gets the same answer as a known one, so only the store can show that
  // no record was made.
  EXPECT_EQ(answer("mark_read", R"({"conv":"u-nobody"})"), "null");
  EXPECT_FALSE(store::load_contact(store(), "u-nobody").value()) << "no record created";
}

}  // namespace
}  // namespace lumbrio::bridge::testing
