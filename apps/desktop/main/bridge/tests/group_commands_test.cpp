// The group commands and the disappearing-message timer through the
// dispatcher, with their arguments as the page sends them, between real
// clients of the loopback server whose peers record what they decrypt.
#include "apps/desktop/main/bridge/tests/device_bridge_fixture.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/outbox.h"
#include "proto/payload.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace lumbrio::bridge::testing::group_commands_test {
namespace {

namespace pl = proto::payload;
using client::testing::Device;

// The form that `create_group` gives its ids, `g_` and 32 lowercase hex digits, so the command
// tables below treat it as a group id and not a user id.
const std::string GROUP = "g_0123456789abcdef0123456789abcdef";

// Builds a JSON array from plain strings: `out` is one character long until the first item is in,
// so only later items get a comma, and {"a", "b"} becomes ["a","b"]. Nothing is escaped, so items
// must hold no quote or backslash.
std::string quoted_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (const auto& item : items) out += (out.size() > 1 ? ",\"" : "\"") + item + "\"";
  return out + "]";
}

// Commands run on one device's account, while the tests read its store and its peers' inboxes
// directly. A group is written straight into one store, so a peer learns of it only through what a
// command sends.
class GroupCommands : public DeviceBridgeTest {
 protected:
  // Commands go to `d`'s account.
  void use(Device& d) {
    // The account is made active before the table starts. Tests that change accounts later call
    // `activate` alone, as the table is already running.
    activate(d.client);
    start(command_table());
  }

  // `patch` is JSON text put in as it is, which lets a test send a doubled field or a wrong type
  // that a JSON builder would not produce.
  std::string update(const std::string& patch) {
    return answer("update_group", R"({"conv":")" + GROUP + R"(","patch":)" + patch + "}");
  }

  static store::Store& store(Device& d) { return *d.client->store; }
  // A failed load and a missing row both fail the test. The caller then gets an empty Contact,
  // since a function that returns a value can't use ASSERT; its `group` is unset.
  static store::Contact record(Device& d, const std::string& conv) {
    auto c = store::load_contact(store(d), conv);
    EXPECT_TRUE(c && *c) << conv;
    return c && *c ? **c : store::Contact{};
  }
  // A group of `members`, the first its creator and only admin.
  static void keep_group(Device& on, const std::vector<const Device*>& members, bool admins_edit = false) {
    // `members` must not be empty, because `front()` names the creator. Saving again under the
    // same id replaces the group, which tests use to change who may edit.
    store::Contact c;
    c.user_id = GROUP;
    c.group.emplace();
    proto::GroupState& s = c.group->state;
    s.id = GROUP;
    s.name = "Grup";
    // Starts above the version 1 of a new group, so a test can tell an untouched record (3) from
    // one changed once (4).
    s.version = 3;
    s.created_by = members.front()->user();
    s.only_admins_edit = admins_edit;
    for (const Device* d : members) {
      proto::GroupMember m;
      m.user = d->user();
      // Compares pointers, so exactly the device passed first becomes admin.
      m.admin = d == members.front();
      s.members.push_back(m);
    }
    ASSERT_TRUE(store::save_contact(store(on), c));
  }
  // Returns what has arrived so far, in the inbox's order, without waiting. Call `updates_reach`
  // first, or the list may still be empty.
  static std::vector<proto::GroupState> updates(const Device& d) {
    std::vector<proto::GroupState> out;
    for (const auto& p : d.inbox->entries())
      if (const auto* u = std::get_if<pl::GroupUpdate>(&p)) out.push_back(u->state);
    return out;
  }
  // Delivery runs through the loopback server and takes time, hence the wait. A true result
  // doesn't rule out further updates, so tests also check the size of `updates()`.
  static bool updates_reach(const Device& d, std::size_t count) {
    return d.inbox->wait_count([](const proto::Payload& p) { return std::holds_alternative<pl::GroupUpdate>(p); },
                               count);
  }
  // Looks at up to 100 messages of the conversation and keeps the bodies of the system lines. A
  // failed load fails the test and gives an empty list.
  static std::vector<std::string> system_bodies(Device& d, const std::string& conv) {
    std::vector<std::string> out;
    auto page = store::load_messages_before(store(d), conv, std::nullopt, 100);
    EXPECT_TRUE(page);
    if (page)
      for (const auto& m : *page)
        if (m.kind == "system") out.push_back(m.body);
    return out;
  }
};

TEST_F(GroupCommands, CreatedGroupReachesItsMemberAsItsFirstState) {
  Device& a = device("a");
  Device& b = device("b");
  use(a);
  // Two spaces, 70 letters and a space must end as 64 letters, so the name is trimmed before it is
  // cut: cutting first would leave two spaces and only 62 letters.
  const std::string name = "  " + std::string(70, 'n') + " ";
  // Six entries give one member: two are blank, one is the creator, one is a group id, and the
  // padded and plain forms of b's id count once after trimming.
  const std::string view = answer("create_group", R"({"name":")" + name + R"(","members":)" +
                                                      quoted_list({"", "  ", a.user(), " " + b.user(), b.user(), GROUP}) +
                                                      "}");
  std::smatch found;
  // The new id is known only from the answer. `found` keeps iterators into `view`, so `view` has
  // to stay a named string while the match is read.
  ASSERT_TRUE(std::regex_search(view, found, std::regex(R"re("userId":"(g_[0-9a-f]{32})")re"))) << view;
  const std::string id = found[1];

  // If the record has no group, an empty state takes its place and the checks below fail, where
  // reading an unset optional would be undefined.
  const proto::GroupState state = record(a, id).group.value_or(store::GroupInfo{}).state;
  EXPECT_EQ(state.name, std::string(64, 'n'));
  EXPECT_EQ(state.version, 1u);
  EXPECT_EQ(state.created_by, a.user());
  ASSERT_EQ(state.members.size(), 2u) << "blank, own, repeated and group ids are skipped";
  EXPECT_EQ(state.members[0].user, a.user());
  EXPECT_TRUE(state.members[0].admin);
  EXPECT_EQ(state.members[1].user, b.user());
  EXPECT_FALSE(state.members[1].admin);
  ASSERT_TRUE(updates_reach(b, 1));
  // Compares the whole state and the number of updates at once: b got one, equal to what a stored.
  EXPECT_EQ(updates(b), std::vector<proto::GroupState>{state});
}

TEST_F(GroupCommands, CreateRefusals) {
  Device& a = device("a");
  use(a);
  std::vector<std::string> many;
  // The ids differ because repeats are dropped before counting. 64 others and the creator make 65,
  // one over the limit.
  for (int i = 0; i < 64; ++i) many.push_back("user" + std::to_string(100000 + i));
  const struct {
    const char* what;
    std::vector<std::string> members;
    std::string expected;
  } cases[] = {
      {"nobody", {}, "error: gruba en az bir kişi ekle"},
      {"only the user and blanks", {a.user(), " "}, "error: gruba en az bir kişi ekle"},
      {"64 others make 65", many, "error: bir grupta en fazla 64 kişi olabilir"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(answer("create_group", R"({"name":"G","members":)" + quoted_list(c.members) + "}"), c.expected)
        << c.what;
  // `open` gives an account without the setup that `device` does, and the command refuses it
  // before the member list matters.
  activate(open("fresh"));
  EXPECT_EQ(answer("create_group", R"({"name":"G","members":["someone"]})"), "error: kayıt yok");
}

TEST_F(GroupCommands, UpdateSendsRealChangesOnlyAndPassesRefusalsThrough) {
  Device& a = device("a");
  Device& b = device("b");
  use(a);
  keep_group(a, {&a, &b});

  // The answer to a patch without changes is the group's current view, kept here to compare with
  // the next answer.
  const std::string before = answer("update_group", R"({"conv":")" + GROUP + R"(","patch":{}})");
  EXPECT_NE(before.find(R"("userId":")" + GROUP), std::string::npos) << before;
  EXPECT_EQ(record(a, GROUP).group->state.version, 3u) << "an empty patch stores nothing";
  EXPECT_EQ(update(R"({"name":"Grup"})"), before) << "a name it already has is no change";

  // The name is trimmed, and both fields go out together: one update, and the version rises by
  // one, from 3 to 4, not by one per field.
  const std::string renamed = update(R"({"name":"  Yeni ad  ","invite":"create"})");
  EXPECT_NE(renamed.find("Yeni ad"), std::string::npos) << renamed;
  ASSERT_TRUE(updates_reach(b, 1));
  const auto got = updates(b);
  ASSERT_EQ(got.size(), 1u) << "nothing went out for the unchanged ones";
  EXPECT_EQ(got[0].version, 4u);
  EXPECT_EQ(got[0].name, "Yeni ad");
  ASSERT_TRUE(got[0].invite);

  // Columns count within the patch alone, not the whole arguments: in {"name":"x","name":"y"} the
  // second key ends at column 18. Below, the string "b" ends at column 10.
  EXPECT_EQ(update(R"({"name":"x","name":"y"})"),
            "error: invalid args `patch` for command `update_group`: duplicate field `name` at line 1 column 18");
  EXPECT_EQ(update(R"({"add":"b"})"),
            "error: invalid args `patch` for command `update_group`: invalid type: string \"b\", expected a sequence "
            "at line 1 column 10");
  EXPECT_EQ(update(R"({"pin":"nothing"})"), "error: mesaj bulunamadı");
  EXPECT_EQ(answer("update_group", R"({"conv":"g_ffffffffffffffffffffffffffffffff","patch":{}})"),
            "error: grup bulunamadı");

  // A plain member of a group where only admins edit.
  activate(b.client);
  // The group goes into b's own store, since the command reads the active account's record. With a
  // listed first, b is no admin.
  keep_group(b, {&a, &b}, /*admins_edit=*/true);
  EXPECT_EQ(update(R"({"name":"Benim"})"), "error: grup adını yalnızca yöneticiler değiştirebilir");
  EXPECT_EQ(record(b, GROUP).group->state.name, "Grup") << "a refused change leaves the group as it was";
}

TEST_F(GroupCommands, LeavingHandsAdminOnAndDeletesOnlyWhenAsked) {
  Device& a = device("a");
  Device& b = device("b");
  Device& c = device("c");
  use(a);
  keep_group(a, {&a, &b, &c});
  // A stored message shows what `delete` does: it must outlive the first leave and go with the
  // second.
  store::ChatMessage m;
  m.id = "m1";
  m.conv = GROUP;
  m.body = "merhaba";
  m.ts = 1'000;
  ASSERT_TRUE(store::insert_message(store(a), m));

  EXPECT_EQ(answer("leave_group", R"({"conv":")" + GROUP + R"(","delete":false})"), "null");
  // a was the only admin, so the state sent to the others has to name a new one. b comes next in
  // the member order, and c stays a plain member.
  for (Device* d : {&b, &c}) {
    ASSERT_TRUE(updates_reach(*d, 1)) << d->client->profile;
    const proto::GroupState sent = updates(*d).front();
    ASSERT_EQ(sent.members.size(), 2u);
    EXPECT_EQ(sent.members[0].user, b.user());
    EXPECT_TRUE(sent.members[0].admin) << "the first remaining member takes over";
    EXPECT_FALSE(sent.members[1].admin);
  }
  // Leaving marks the record and doesn't remove it, which is why the second `leave_group` below
  // still finds the group.
  EXPECT_TRUE(record(a, GROUP).group->left);
  EXPECT_TRUE(store::load_message(store(a), "m1").value()) << "kept without delete";

  EXPECT_EQ(answer("leave_group", R"({"conv":")" + GROUP + R"(","delete":true})"), "null")
      << "a group already left";
  // `value()` gives the optional message, so false means that the load worked and found no row.
  EXPECT_FALSE(store::load_message(store(a), "m1").value());
  EXPECT_TRUE(a.events->log.wait_count([](const client::testing::Event& e) { return e.name == "convcleared"; }));
  EXPECT_EQ(updates(b).size(), 1u) << "leaving again sends nothing";

  EXPECT_EQ(answer("leave_group", R"({"conv":"g_ffffffffffffffffffffffffffffffff","delete":true})"),
            "error: grup bulunamadı");
}

TEST_F(GroupCommands, TheLastMemberLeavesWithoutSending) {
  Device& a = device("a");
  use(a);
  keep_group(a, {&a});
  EXPECT_EQ(answer("leave_group", R"({"conv":")" + GROUP + R"(","delete":false})"), "null");
  const store::Contact left = record(a, GROUP);
  EXPECT_TRUE(left.group->left);
  EXPECT_EQ(left.group->state.version, 3u) << "no commit";
  // With nobody left to tell, the outbox must be empty too: an unsent update would still be
  // waiting there.
  auto rows = store::outbox_load(store(a));
  ASSERT_TRUE(rows);
  EXPECT_TRUE(rows->items.empty());
}

TEST_F(GroupCommands, TimerIsStoredAnnouncedAndSentOncePerChange) {
  Device& a = device("a");
  Device& b = device("b");
  use(a);
  // Left open after `secs`, so each call adds its number and the closing brace.
  const std::string set_b = R"({"conv":")" + b.user() + R"(","secs":)";

  // Not every number of seconds is taken: 7200 is refused, while 3600 and 0 pass below.
  EXPECT_EQ(answer("set_disappear", set_b + "7200}"), "error: geçersiz süre");
  const std::string view = answer("set_disappear", set_b + "3600}");
  EXPECT_NE(view.find(R"("userId":")" + b.user()), std::string::npos) << view;
  EXPECT_EQ(record(a, b.user()).disappear, 3600u);
  ASSERT_TRUE(b.inbox->wait_count([&](const proto::Payload& p) {
    const auto* t = std::get_if<pl::Timer>(&p);
    return t && t->secs == 3600 && t->to == b.user();
  }));
  EXPECT_EQ(answer("set_disappear", set_b + "3600}"), view) << "the same value again";
  // 0 turns the timer off and counts as a change. Of the three accepted calls, 3600, 3600 and 0,
  // two change something, hence two system lines and two sent timers.
  EXPECT_EQ(answer("set_disappear", set_b + "0}").find("error"), std::string::npos);
  const std::vector<std::string> events = system_bodies(a, b.user());
  ASSERT_EQ(events.size(), 2u) << "one line per change";
  ASSERT_TRUE(b.inbox->wait_count([](const proto::Payload& p) { return std::holds_alternative<pl::Timer>(p); }, 2));
  // The wait ends once two timers are there, so all are counted afterwards to catch one sent for
  // the repeated value.
  std::size_t timers = 0;
  for (const auto& p : b.inbox->entries()) timers += std::holds_alternative<pl::Timer>(p);
  EXPECT_EQ(timers, 2u);

  // Loaded, changed and saved whole, so the timer of 0 from the last accepted call stays in the
  // record and can be checked after the refusal.
  store::Contact blocked = record(a, b.user());
  blocked.blocked = true;
  ASSERT_TRUE(store::save_contact(store(a), blocked));
  EXPECT_EQ(answer("set_disappear", set_b + "86400}"), "error: engellediğin kişiyle bu ayar değiştirilemez");
  EXPECT_EQ(record(a, b.user()).disappear, 0u);
}

TEST_F(GroupCommands, GroupTimerFollowsMembershipAndAdminEditing) {
  Device& a = device("a");
  Device& b = device("b");
  use(b);
  const std::string set = R"({"conv":")" + GROUP + R"(","secs":604800})";
  EXPECT_EQ(answer("set_disappear", set), "error: grup bulunamadı");
  keep_group(b, {&a, &b}, /*admins_edit=*/true);
  EXPECT_EQ(answer("set_disappear", set), "error: bu ayarı yalnızca yöneticiler değiştirebilir");

  // Replaces the record with one where members may edit. b is still no admin, so membership alone
  // is enough now.
  keep_group(b, {&a, &b});
  EXPECT_EQ(answer("set_disappear", set).find("error"), std::string::npos);
  EXPECT_EQ(record(b, GROUP).disappear, 604800u);
  // a's store never got this group, yet its inbox records the timer. `to` names the group here,
  // where a direct chat's timer names the peer.
  EXPECT_TRUE(a.inbox->wait_count([](const proto::Payload& p) {
    const auto* t = std::get_if<pl::Timer>(&p);
    return t && t->secs == 604800 && t->to == GROUP;
  }));

  store::Contact left = record(b, GROUP);
  left.group->left = true;
  ASSERT_TRUE(store::save_contact(store(b), left));
  EXPECT_EQ(answer("set_disappear", R"({"conv":")" + GROUP + R"(","secs":0})"), "error: bu grubun üyesi değilsin");
}

TEST_F(GroupCommands, DenyDropsEveryRequestOfThatUserOnly) {
  Device& a = device("a");
  use(a);
  keep_group(a, {&a});
  store::Contact group = record(a, GROUP);
  // The same user asks twice with another in between, so removing only the first match would leave
  // the entry numbered 3 behind.
  group.group->requests = {{"bbbbbbbbbbbb", 1}, {"cccccccccccc", 2}, {"bbbbbbbbbbbb", 3}};
  ASSERT_TRUE(store::save_contact(store(a), group));

  const std::string view = answer("deny_join", R"({"conv":")" + GROUP + R"(","user":"bbbbbbbbbbbb"})");
  EXPECT_NE(view.find(R"("userId":")" + GROUP), std::string::npos) << view;
  EXPECT_EQ(record(a, GROUP).group->requests, (std::vector<store::JoinReq>{{"cccccccccccc", 2}}));
  // Neither user has a request by now, so both calls change nothing and their answers match in
  // whichever order the compiler evaluates them.
  EXPECT_EQ(answer("deny_join", R"({"conv":")" + GROUP + R"(","user":"dddddddddddd"})"),
            answer("deny_join", R"({"conv":")" + GROUP + R"(","user":"bbbbbbbbbbbb"})"))
      << "without a request the record stays as it is";
  EXPECT_EQ(answer("deny_join", R"({"conv":"g_ffffffffffffffffffffffffffffffff","user":"x"})"),
            "error: grup bulunamadı");
}

}  // namespace
}  // namespace lumbrio::bridge::testing::group_commands_test
