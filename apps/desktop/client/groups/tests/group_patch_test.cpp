// Patches of a stored group on an offline account: the state committed (or
// the refusal), and the rows queued for the members.
#include "apps/desktop/client/groups/apply_group_patch.h"

#include "apps/desktop/client/groups/commit_group_state.h"
#include "apps/desktop/client/groups/tests/group_fixture.h"
#include "apps/desktop/client/messaging/send_text.h"
#include "apps/desktop/store/messages.h"
#include "base/hex.h"
#include "proto/group_rules.h"

#include <functional>
#include <set>

namespace lumbrio::client::testing {
namespace {

using groups::apply_group_patch;
using proto::GroupPatch;
using proto::GroupState;

proto::Channel channel(std::string id, std::string name, std::string kind = "") {
  proto::Channel c;
  c.id = std::move(id);
  c.name = std::move(name);
  // Left empty, the kind is an ordinary value that the patch accepts; "video" is the unknown one
  // in the table.
  c.kind = std::move(kind);
  return c;
}

proto::Pin pin(std::string id, std::string snippet = "s") {
  proto::Pin p;
  p.id = std::move(id);
  p.snippet = std::move(snippet);
  // Not the user, so a pin made anew by "u-a" can be told from one that was there before.
  p.by = "u-b";
  return p;
}

std::vector<std::string> users_of(const GroupState& s) {
  std::vector<std::string> out;
  // The order is kept because the tests compare it too: added members must follow the present
  // ones.
  for (const auto& m : s.members) out.push_back(m.user);
  return out;
}

class GroupPatchTest : public GroupTest {
 protected:
  Result<store::Contact> patch(GroupPatch p) { return run(*client_, apply_group_patch(groups(), GROUP, std::move(p))); }
  // A message of the group's conversation (or another) that a pin can name.
  void message(const std::string& id, const std::string& conv, bool deleted = false) {
    store::ChatMessage m;
    m.id = id;
    m.conv = conv;
    // The body contains the id, so the snippet of a new pin shows which message it was taken from.
    m.body = "gövde " + id;
    m.ts = 10;
    m.status = "received";
    m.deleted = deleted;
    ASSERT_TRUE(store::insert_message(store(), m));
  }
};

struct Row {
  const char* proves = "";
  std::function<void(GroupState&)> start = {};  // changes to the stored group of the user, u-b and u-c
  GroupPatch patch = {};
  // Also decides which way the loop goes: with a check the patch must succeed, without one it must
  // fail with the text in `refusal`.
  std::function<void(const GroupState&)> check = {};  // the committed state; unset for a refusal
  std::string refusal = {};
};

TEST_F(GroupPatchTest, PatchTable) {
  auto none = [](GroupState&) {};
  std::vector<proto::Channel> thirty;
  // None has an id and each name has blanks around it. The names run from k0 to k29, so the 24th,
  // the last one to be kept, is k23.
  for (int i = 0; i < 30; ++i) thirty.push_back(channel("", " k" + std::to_string(i) + " "));
  // All eight flags are set, which the patch must store as an admin with no rights object; `some`
  // sets two and must be stored as given.
  const proto::AdminRights all{true, true, true, true, true, true, true, true};
  const proto::AdminRights some{.members = true, .pin = true};
  const Row rows[] = {
      {"a name is trimmed and cut to 64 characters", none, GroupPatch{.name = "  " + std::string(70, 'n') + " "},
       [](const GroupState& s) { EXPECT_EQ(s.name, std::string(64, 'n')); }},
      {"a blank name is refused by the rules", none, GroupPatch{.name = "   "}, {}, "geçersiz grup adı"},
      {"a blank description removes it", [](GroupState& s) { s.about = "eski"; }, GroupPatch{.about = "  "},
       [](const GroupState& s) { EXPECT_FALSE(s.about); }},
      {"adding 2 to a group of 63 is refused",
       [](GroupState& s) {
         // The loop ends on the member count and not on `i`. It starts from three members and adds
         // 60 to reach 63, so two more would make 65, one over the limit of 64.
         for (int i = 0; s.members.size() < 63; ++i) s.members.push_back(member("u-m" + std::to_string(i)));
       },
       GroupPatch{.add = {"u-n1", "u-n2"}}, {}, "bir grupta en fazla 64 kişi olabilir"},
      {"add trims entries, keeps order, and skips the user, members, blanks and group ids", none,
       GroupPatch{.add = {" u-d ", "u-a", "u-b", "   ", GROUP, "u-e"}},
       [](const GroupState& s) { EXPECT_EQ(users_of(s), (std::vector<std::string>{"u-a", "u-b", "u-c", "u-d", "u-e"})); }},
      {"rules of blanks remove them and leave them unpinned, whatever rulesPinned says",
       [](GroupState& s) {
         s.rules = "kurallar";
         s.rules_pinned = true;
       },
       GroupPatch{.rules = " ", .rules_pinned = true},
       [](const GroupState& s) {
         EXPECT_FALSE(s.rules);
         EXPECT_FALSE(s.rules_pinned);
       }},
      {"a pin of another conversation is refused", none, GroupPatch{.pin = "m-other"}, {}, "mesaj bulunamadı"},
      {"a pin of a deleted message is refused", none, GroupPatch{.pin = "m-deleted"}, {}, "mesaj bulunamadı"},
      {"a 21st pin drops the oldest",
       [](GroupState& s) {
         // Fills the list to its limit of 20 with p0 to p19. Pinning m1 then pushes out p0, which
         // leaves p1 in front and m1 last.
         for (int i = 0; i < 20; ++i) s.pins.push_back(pin("p" + std::to_string(i)));
       },
       GroupPatch{.pin = "m1"},
       [](const GroupState& s) {
         // The size is asserted first, because front() and back() of an empty list are undefined.
         ASSERT_EQ(s.pins.size(), 20u);
         EXPECT_EQ(s.pins.front().id, "p1");
         EXPECT_EQ(s.pins.back().id, "m1");
         EXPECT_EQ(s.pins.back().snippet, "gövde m1");
         EXPECT_EQ(s.pins.back().by, "u-a");
       }},
      {"pinning a pinned message moves it to the end with a fresh author",
       [](GroupState& s) {
         s.pins = {pin("m1", "eski"), pin("p2")};
       },
       GroupPatch{.pin = "m1"},
       [](const GroupState& s) {
         // Still two pins: the old entry for m1 is taken out before the new one is appended, so a
         // message isn't pinned twice.
         ASSERT_EQ(s.pins.size(), 2u);
         EXPECT_EQ(s.pins[0].id, "p2");
         EXPECT_EQ(s.pins[1].id, "m1");
         EXPECT_EQ(s.pins[1].by, "u-a");
       }},
      {"of 30 channels the first 24 count, each without an id gets its own", none, GroupPatch{.channels = thirty},
       [](const GroupState& s) {
         ASSERT_EQ(s.channels.size(), 24u);
         EXPECT_EQ(s.channels.back().name, "k23");
         std::set<std::string> ids;
         for (const auto& c : s.channels) {
           // An id made for a channel is eight hex digits.
           EXPECT_TRUE(c.id.size() == 8 && is_hex_digits(c.id)) << c.id;
           ids.insert(c.id);
         }
         // A set drops repeats, so 24 entries mean that no two channels share an id.
         EXPECT_EQ(ids.size(), 24u);
       }},
      {"channels of an unknown kind or a blank name are dropped", none,
       GroupPatch{.channels = std::vector<proto::Channel>{channel("c1", "a", "video"), channel("c2", "  "),
                                                          channel("c3", "b", "announce")}},
       [](const GroupState& s) {
         // The first is dropped for its kind and the second for its name, which is empty once
         // trimmed.
         ASSERT_EQ(s.channels.size(), 1u);
         EXPECT_EQ(s.channels[0].id, "c3");
       }},
      {"create keeps an invite there is", [](GroupState& s) { s.invite = proto::Invite{std::string(32, 'a'), false}; },
       GroupPatch{.invite = "create", .public_ = true},
       [](const GroupState& s) {
         // An invite made anew asks for approval, so the flag still being false shows, along with
         // the token, that the old invite was left alone.
         EXPECT_EQ(s.invite, (proto::Invite{std::string(32, 'a'), false}));
         EXPECT_TRUE(s.public_);
       }},
      {"reset makes a new token and keeps the approval flag",
       [](GroupState& s) { s.invite = proto::Invite{std::string(32, 'a'), false}; }, GroupPatch{.invite = "reset"},
       [](const GroupState& s) {
         ASSERT_TRUE(s.invite);
         // The new token differs from the old one, while the approval flag, false before, is
         // carried over and not set back to true.
         EXPECT_NE(s.invite->token, std::string(32, 'a'));
         EXPECT_TRUE(s.invite->token.size() == 32 && is_hex_digits(s.invite->token));
         EXPECT_FALSE(s.invite->approval);
       }},
      {"reset without an invite makes one that needs approval", none, GroupPatch{.invite = "reset"},
       [](const GroupState& s) { EXPECT_TRUE(s.invite && s.invite->approval); }},
      {"all eight rights and a title: an admin without a rights object, with the title", none,
       GroupPatch{.rights = proto::MemberRights{"u-b", all, "  Şef  "}},
       [](const GroupState& s) {
         EXPECT_TRUE(s.members[1].admin);
         EXPECT_FALSE(s.members[1].rights);
         // The title given with the rights is trimmed before it is stored.
         EXPECT_EQ(s.members[1].title, "Şef");
       }},
      {"null rights and a title: no admin and no title",
       [](GroupState& s) {
         s.members[1].admin = true;
         s.members[1].title = "eski";
       },
       GroupPatch{.rights = proto::MemberRights{"u-b", std::nullopt, "Şef"}},
       [](const GroupState& s) {
         // Losing the admin role takes the title with it, even though the patch names one.
         EXPECT_FALSE(s.members[1].admin);
         EXPECT_FALSE(s.members[1].title);
       }},
      {"some rights without a title: an admin with those, an earlier title gone, the mute lifted",
       [](GroupState& s) {
         s.members[1].title = "eski";
         // The patch says nothing about the mute; becoming an admin is what clears it.
         s.members[1].muted_until = 1'000'000;
       },
       GroupPatch{.rights = proto::MemberRights{"u-b", some, std::nullopt}},
       [&](const GroupState& s) {
         EXPECT_TRUE(s.members[1].admin);
         EXPECT_EQ(s.members[1].rights, some);
         EXPECT_FALSE(s.members[1].title);
         EXPECT_EQ(s.members[1].muted_until, 0);
       }},
      {"a mute before 1970 is no mute", [](GroupState& s) { s.members[1].muted_until = 1'000'000; },
       GroupPatch{.mute = proto::MemberMute{"u-b", -5}},
       [](const GroupState& s) { EXPECT_EQ(s.members[1].muted_until, 0); }},
      {"ban removes and bars once; unban lifts", [](GroupState& s) { s.banned = {"u-x"}; },
       GroupPatch{.ban = {"u-c", "u-c"}, .unban = {"u-x"}},
       [](const GroupState& s) {
         EXPECT_EQ(users_of(s), (std::vector<std::string>{"u-a", "u-b"}));
         // Naming u-c twice bars it once, and u-x is gone from the list. The same patch took u-c
         // out of the members.
         EXPECT_EQ(s.banned, std::vector<std::string>{"u-c"});
       }},
  };
  for (const auto& row : rows) {
    auto start = group_of({"u-b", "u-c"});
    row.start(start);
    // The rows share one account. Writing the group afresh takes it back to version 1, so no row
    // sees the changes of the one before.
    keep(start);
    message("m1", GROUP);
    message("m-other", "u-b");
    message("m-deleted", GROUP, true);
    // Queued rows pile up from row to row, so each is measured against the count just before its
    // patch.
    const std::size_t rows_before = outbox_rows();
    auto done = patch(row.patch);
    if (!row.check) {
      ASSERT_FALSE(done) << row.proves;
      EXPECT_EQ(done.error().text(), row.refusal) << row.proves;
      // A refusal must leave no trace: the stored state is the starting one and nothing was
      // queued.
      EXPECT_EQ(stored_state(), start) << row.proves;
      EXPECT_EQ(outbox_rows(), rows_before) << row.proves;
      continue;
    }
    ASSERT_TRUE(done) << row.proves << ": " << done.error().text();
    const auto stored = stored_state();
    // However many fields a patch touches, the version rises by one, from 1 to 2.
    EXPECT_EQ(stored.version, 2u) << row.proves;
    EXPECT_EQ(done->group->state, stored) << row.proves;
    {
      // The checks print only their own values; the trace adds the row's name to their failures
      // and ends with this block.
      SCOPED_TRACE(row.proves);
      row.check(stored);
    }
    // One row for the whole commit and not one for each member, although most of these groups have
    // two or more others.
    EXPECT_EQ(outbox_rows(), rows_before + 1) << row.proves;
  }
}

TEST_F(GroupPatchTest, EmptyPatchStoresWritesAndSendsNothing) {
  keep(group_of({"u-b"}));
  const auto before = record();
  auto done = patch(GroupPatch{});
  ASSERT_TRUE(done) << done.error().text();
  // The whole record is compared, version included, so even a save that merely raised the version
  // would show.
  EXPECT_EQ(*done, before);
  EXPECT_EQ(record(), before);
  EXPECT_EQ(outbox_rows(), 0u);
  auto written = store::load_messages_before(store(), GROUP, std::nullopt, 10);
  ASSERT_TRUE(written);
  EXPECT_TRUE(written->empty());
}

TEST_F(GroupPatchTest, ChangesOnlyAGroupTheUserIsIn) {
  auto without_me = group_of({"u-b"});
  // group_of puts the user first, so this removes the user and leaves u-b. The record isn't marked
  // as left, so the refusal has to come from the member list.
  without_me.members.erase(without_me.members.begin());
  keep(without_me);
  auto refused = patch(GroupPatch{.name = "x"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "bu grubun üyesi değilsin");
}

TEST_F(GroupPatchTest, FirstCommitOfANewGroupIsVersionOne) {
  auto made = run(*client_, groups::commit_group_state(groups(), std::nullopt, group_of({"u-b"})));
  ASSERT_TRUE(made) << made.error().text();
  // The state passed in already says 1. With no earlier state the commit must not count up from
  // it, or members would first see version 2.
  EXPECT_EQ(stored_state().version, 1u);
  EXPECT_EQ(outbox_rows(), 1u);
}

TEST_F(GroupPatchTest, ConcurrentPatchesCommitOneAfterTheOther) {
  keep(group_of({"u-b", "u-c"}));
  // Both are started before either is waited for, so they can overlap. If the second read the
  // group before the first had committed, both would become version 2 and one of the two changes
  // would be lost.
  auto first = start(*client_, apply_group_patch(groups(), GROUP, GroupPatch{.name = "bir"}));
  auto second = start(*client_, apply_group_patch(groups(), GROUP, GroupPatch{.about = "iki"}));
  ASSERT_TRUE(first.get());
  ASSERT_TRUE(second.get());
  const auto stored = stored_state();
  // From 1, two commits give 3, and both the name and the description are there.
  EXPECT_EQ(stored.version, 3u);
  EXPECT_EQ(stored.name, "bir");
  EXPECT_EQ(stored.about, "iki");
  std::vector<std::uint64_t> sent;
  auto queued = store::outbox_load(store());
  ASSERT_TRUE(queued);
  for (const auto& [id, item] : queued->items)
    if (const auto* u = std::get_if<proto::payload::GroupUpdate>(&item.payload)) sent.push_back(u->state.version);
  // The queue must hold the states in the order of their commits, so that members receive version
  // 2 before version 3.
  EXPECT_EQ(sent, (std::vector<std::uint64_t>{2, 3}));
}

TEST_F(GroupPatchTest, TextSentWhileAChangeAppliesKeepsTheNewState) {
  keep(group_of({"u-b"}));
  auto changed = start(*client_, apply_group_patch(groups(), GROUP, GroupPatch{.name = "yeni"}));
  messaging::TextDraft draft{.conv = GROUP, .body = "selam"};
  // Sending a text works on the same conversation while the change is under way. Were the group
  // saved back from a copy read before the commit, the name and version would fall back to the old
  // ones.
  auto sent = start(*client_, messaging::send_text(*account(*client_).messaging, std::move(draft)));
  ASSERT_TRUE(changed.get());
  // Both must have finished before the store is read, or the check could run ahead of the later
  // save.
  ASSERT_TRUE(sent.get());
  const auto stored = stored_state();
  EXPECT_EQ(stored.version, 2u);
  EXPECT_EQ(stored.name, "yeni");
}

}  // namespace
}  // namespace lumbrio::client::testing
