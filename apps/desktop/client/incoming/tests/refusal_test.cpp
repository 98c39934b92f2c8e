// Refusal notices under their throttle, and the automatic leave, as queued
// outbox rows of an offline account.
#include "apps/desktop/client/incoming/refusal.h"

#include "apps/desktop/client/incoming/incoming_log.h"
#include "apps/desktop/client/incoming/tests/offline_incoming.h"
#include "apps/desktop/store/contacts.h"

namespace lumbrio::client::testing::refusal_test {
namespace {

namespace pl = proto::payload;
using namespace std::chrono_literals;

const std::string GROUP = "g_00000000000000000000000000000001";

// With the account offline, whatever would be sent stays in the outbox, where its number, order
// and recipients can be read as soon as a call returns.
class RefusalTest : public OfflineIncomingTest {
 protected:
  void notice(const std::string& peer, const std::string& kind, std::vector<std::string> ids = {}) {
    // A notice held back by the throttle still succeeds, so only the outbox shows whether it went.
    ASSERT_TRUE(run(*client_, incoming::throttled_notice(in(), peer, kind, std::move(ids), std::nullopt)));
  }
  // Returns the result instead of asserting, so that a failure stops the calling test.
  Result<> leave(proto::GroupState state, const std::string& adder = "u-b") {
    return run(*client_, incoming::leave_group_for_privacy(in(), std::move(state), adder, me_.user_id));
  }
  std::size_t notices() { return outbox().size(); }
  // Puts the user first and sets version 4, so the state after a leave should carry version 5. The
  // list is taken by value because it is changed here.
  proto::GroupState group_with(std::vector<std::string> others) {
    others.insert(others.begin(), me_.user_id);
    proto::GroupState s = group_record(GROUP, others).group->state;
    s.version = 4;
    return s;
  }
};

TEST_F(RefusalTest, EmptyNoticesGoOncePerPeerAndKindInTheWindow) {
  notice("u-b", "messages");
  // One millisecond short of the window, so this repeat is dropped. It does not extend the window
  // either, or the notice at 600,000 ms would be dropped too.
  clock_->advance(599'999ms);
  notice("u-b", "messages");
  EXPECT_EQ(notices(), 1u);
  notice("u-b", "groups");  // another rule
  notice("u-c", "messages");  // another peer
  EXPECT_EQ(notices(), 3u);
  clock_->advance(1ms);  // 600,000 ms after the first
  notice("u-b", "messages");
  EXPECT_EQ(notices(), 4u);
  notice("u-b", "messages", {"m1"});  // naming a message: always, and the window starts again
  clock_->advance(599'999ms);
  notice("u-b", "messages");
  EXPECT_EQ(notices(), 5u);
  // The copy must outlive the reference taken from it on the next line.
  const auto last = outbox();
  const auto& refused = std::get<pl::Refused>(last.back().payload);
  EXPECT_EQ(refused.ids, std::vector<std::string>{"m1"});
  EXPECT_EQ(last.back().peer, "u-b");
}

TEST_F(RefusalTest, LeavingSendsTheStateWithoutTheUserOnceAndStoresNothing) {
  LineCapture lines(incoming::log());
  ASSERT_TRUE(leave(group_with({"u-b", "u-c"})));
  auto rows = outbox();
  ASSERT_EQ(rows.size(), 2u);
  const auto& update = std::get<pl::GroupUpdate>(rows[0].payload).state;
  EXPECT_EQ(rows[0].peer, GROUP);
  EXPECT_EQ(rows[0].recipients, (std::vector<std::string>{"u-b", "u-c"}));
  // Without the user, index 0 is "u-b", the first of those who remain.
  ASSERT_EQ(update.members.size(), 2u);
  EXPECT_TRUE(update.members[0].admin);  // someone must be left to administer it
  EXPECT_EQ(update.version, 5u);
  const auto& told = std::get<pl::Refused>(rows[1].payload);
  EXPECT_EQ(rows[1].peer, "u-b");
  EXPECT_EQ(told.kind, "groups");
  EXPECT_EQ(told.group, GROUP);
  // The outer result is the read and the inner optional the record: the read works and finds no
  // group.
  EXPECT_FALSE(*store::load_contact(store(), GROUP));
  EXPECT_EQ(lines.count("gruptan çıkıldı"), 1u);

  // The same add again within the window: the leave goes again, the notice not.
  clock_->advance(599'999ms);
  ASSERT_TRUE(leave(group_with({"u-b", "u-c"})));
  rows = outbox();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].recipients, (std::vector<std::string>{"u-b", "u-c"}));
  EXPECT_TRUE(std::holds_alternative<pl::GroupUpdate>(rows[2].payload));
  clock_->advance(1ms);
  ASSERT_TRUE(leave(group_with({"u-b", "u-c"})));
  // Three rows from before plus two new ones.
  EXPECT_EQ(outbox().size(), 5u);  // the state and, its window over, the notice
}

TEST_F(RefusalTest, EveryLeaveReachesItsMembersWhileTheNoticeIsThrottled) {
  // The groups differ in the last character of their id, so they are three separate groups with
  // the same adder.
  auto group = [&](char last) {
    proto::GroupState s = group_with({"u-b", "u-c", "u-d"});
    s.id.back() = last;
    return s;
  };
  for (const char id : {'a', 'b', 'c'}) ASSERT_TRUE(leave(group(id), "u-b"));
  const auto rows = outbox();
  std::size_t updates = 0;
  std::size_t refusals = 0;
  for (const auto& row : rows) {
    if (std::holds_alternative<pl::GroupUpdate>(row.payload)) {
      ++updates;
      EXPECT_EQ(row.recipients, (std::vector<std::string>{"u-b", "u-c", "u-d"}));
    }
    // The bool adds 0 or 1.
    refusals += std::holds_alternative<pl::Refused>(row.payload);
  }
  EXPECT_EQ(updates, 3u) << "each group hears the leave";
  EXPECT_EQ(refusals, 1u) << "the adder is told once in the window";
}

TEST_F(RefusalTest, TheThrottleIsBoundedAndForgetsWhatNoLongerHoldsBack) {
  // Fills the throttle directly to its limit, under its lock. Keys have the form peer, bar, kind,
  // so none of them matches the peers used below.
  auto fill = [&](std::int64_t at) {
    in().notice_throttle.with([&](auto& last) {
      last.clear();
      for (std::size_t i = 0; i < incoming::NOTICE_THROTTLE_MAX; ++i) last["u-" + std::to_string(i) + "|messages"] = at;
    });
  };
  auto size = [&] { return in().notice_throttle.with([](auto& last) { return last.size(); }); };
  // An age of exactly the window counts as over, so the whole table can be dropped and only the
  // new entry remains.
  fill(now() - incoming::NOTICE_WINDOW_MS);
  notice("u-new", "messages");
  EXPECT_EQ(outbox().size(), 1u);
  EXPECT_EQ(size(), 1u) << "entries past their window made room";

  fill(now());
  notice("u-other", "messages");
  EXPECT_EQ(outbox().size(), 1u) << "a full table of fresh entries lets no new empty notice through";
  notice("u-other", "messages", {"m1"});
  EXPECT_EQ(outbox().size(), 2u) << "one naming a message still goes";
  // The notice went out without the table growing past its limit.
  EXPECT_EQ(size(), incoming::NOTICE_THROTTLE_MAX);
}

// With no other member there is nobody to receive the new state, and the adder, who is not in the
// group, gets no notice either.
TEST_F(RefusalTest, AGroupOfTheUserAloneOnlyLogs) {
  LineCapture lines(incoming::log());
  ASSERT_TRUE(leave(group_with({})));
  EXPECT_TRUE(outbox().empty());
  EXPECT_EQ(lines.count("gruptan çıkıldı"), 1u);
}

}  // namespace
}  // namespace lumbrio::client::testing::refusal_test
