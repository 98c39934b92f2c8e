// Asking to join by invite on an offline account: who is refused, and what
// is made and queued for the inviter.
#include "apps/desktop/client/groups/join_request.h"

#include "apps/desktop/client/groups/tests/group_fixture.h"
#include "proto/payload.h"

namespace lumbrio::client::testing {
namespace {

// Kept in one constant because the same id must show up as the stored chat's key and as the peer
// of the queued row.
const std::string INVITER = "u-inviter";
// Parentheses matter here: they give 32 copies of 't', while braces would make a two-character
// string.
const std::string TOKEN(32, 't');

class AskToJoinTest : public GroupTest {
 protected:
  Result<void> ask() { return run(*client_, groups::ask_to_join(groups(), {GROUP, TOKEN, INVITER})); }
};

TEST_F(AskToJoinTest, TheInvitersChatIsMadeAndTheRequestQueuedForThem) {
  ASSERT_TRUE(ask());
  const auto inviter = record(INVITER);
  EXPECT_FALSE(inviter.name);
  EXPECT_FALSE(inviter.group);
  auto rows = store::outbox_load(store());
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->items.size(), 1u);
  EXPECT_EQ(rows->items[0].second.peer, INVITER);
  const auto& sent = std::get<proto::payload::JoinRequest>(rows->items[0].second.payload);
  EXPECT_EQ(sent.group, GROUP);
  EXPECT_EQ(sent.token, TOKEN);

  // Starts from the record the first ask made and adds a name, so a second ask that rebuilt the
  // chat would lose it.
  store::Contact known = inviter;
  known.name = "Ayşe";
  ASSERT_TRUE(store::save_contact(store(), known));
  ASSERT_TRUE(ask());
  EXPECT_EQ(record(INVITER).name, "Ayşe") << "a chat that exists is kept as it is";
}

TEST_F(AskToJoinTest, OnlyAMemberIsRefused) {
  const struct {
    const char* what;
    bool member;
    bool left;
    bool refused;
  } cases[] = {
      {"listed", true, false, true},
      {"left", true, true, false},
      {"not listed", false, false, false},
  };
  for (const auto& c : cases) {
    proto::GroupState state = group_of({INVITER});
    // Drops only the user's own entry, so the group is still known and still lists the inviter.
    if (!c.member) std::erase_if(state.members, [&](const proto::GroupMember& m) { return m.user == me(); });
    keep(state);
    // The user stays in the member list here, so the mark alone separates this case from the
    // refused one.
    if (c.left) {
      auto left = record();
      left.group->left = true;
      ASSERT_TRUE(store::save_contact(store(), left));
    }
    // The outbox carries over between cases, so each one is measured against its own starting
    // count: refused adds 0 rows, accepted adds 1.
    const auto before = outbox_rows();
    auto asked = ask();
    EXPECT_EQ(!asked, c.refused) << c.what;
    if (!asked) {
      EXPECT_EQ(asked.error().text(), "zaten bu grubun üyesisin") << c.what;
    }
    EXPECT_EQ(outbox_rows(), before + (c.refused ? 0 : 1)) << c.what;
  }
}

}  // namespace
}  // namespace lumbrio::client::testing
