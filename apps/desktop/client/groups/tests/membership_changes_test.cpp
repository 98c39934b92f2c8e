// The user's own membership changes on an offline account: who a new group
// starts with, and what leaving commits or only marks.
#include "apps/desktop/client/groups/membership_changes.h"

#include "apps/desktop/client/groups/tests/group_fixture.h"
#include "proto/payload.h"

namespace lumbrio::client::testing {
namespace {

using proto::GroupState;

TEST(NewGroupMembers, TheUserFirstThenEachOtherOnce) {
  const struct {
    const char* what;
    std::vector<std::string> given;
    std::vector<std::string> users;
  } cases[] = {
      {"nobody else", {}, {"me"}},
      {"trimmed, in the given order", {" b ", "a"}, {"me", "b", "a"}},
      {"blanks, the user, repeats and group ids skipped",
       {"", "  ", "me", "b", " b", "g_0123456789abcdef0123456789ABCDEF"},
       {"me", "b"}},
      {"an id that only looks like a group's is a user", {"g_123"}, {"me", "g_123"}},
  };
  for (const auto& c : cases) {
    // In the third case " b" trims to a repeat of "b", and the 32 hex digits after "g_" mark a
    // group id in either letter case. "g_123" is too short for that and stays.
    const auto members = groups::new_group_members("me", c.given);
    std::vector<std::string> users;
    for (const auto& m : members) users.push_back(m.user);
    EXPECT_EQ(users, c.users) << c.what;
    for (std::size_t i = 0; i < members.size(); ++i) {
      // Only index 0, the user, starts as admin: for {" b ", "a"} that is "me", while "b" and "a"
      // are plain members.
      EXPECT_EQ(members[i].admin, i == 0) << c.what;
      EXPECT_FALSE(members[i].rights || members[i].title) << c.what;
    }
  }
}

class LeaveGroupTest : public GroupTest {
 protected:
  Result<void> leave() { return run(*client_, groups::leave_group(groups(), GROUP)); }
  // The group states queued for the members.
  std::vector<GroupState> queued() {
    // Rows with another payload are passed over, so an empty result means no group update, not an
    // empty outbox.
    std::vector<GroupState> out;
    auto rows = store::outbox_load(store());
    EXPECT_TRUE(rows);
    if (rows)
      for (const auto& item : rows->items)
        if (const auto* u = std::get_if<proto::payload::GroupUpdate>(&item.second.payload)) out.push_back(u->state);
    return out;
  }
};

TEST_F(LeaveGroupTest, AnotherAdminKeepsTheRestAsTheyAre) {
  GroupState s = group_of({"u-b", "u-c"});
  // Index 0 is the user, so this makes "u-c" the admin who remains.
  s.members[2].admin = true;
  keep(s);
  ASSERT_TRUE(leave());
  const auto sent = queued();
  ASSERT_EQ(sent.size(), 1u);
  // With the user's entry gone, "u-b" and "u-c" move from indexes 1 and 2 to 0 and 1.
  ASSERT_EQ(sent[0].members.size(), 2u);
  EXPECT_FALSE(sent[0].members[0].admin);
  EXPECT_TRUE(sent[0].members[1].admin);
  EXPECT_EQ(sent[0].version, 2u);
  // Leaving keeps the local record and marks it, so the chat can still be loaded.
  EXPECT_TRUE(record().group->left);
}

TEST_F(LeaveGroupTest, AGroupWithoutTheUserIsLeftAlone) {
  GroupState s = group_of({"u-b"});
  s.members.erase(s.members.begin());
  keep(s);
  ASSERT_TRUE(leave());
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(record().group->state, s);
  EXPECT_FALSE(record().group->left);

  // An unknown group is an error, unlike the known group above that merely does not list the user.
  const auto missing = run(*client_, groups::leave_group(groups(), "g_ffffffffffffffffffffffffffffffff"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "grup bulunamadı");
}

}  // namespace
}  // namespace lumbrio::client::testing
