// Refusal notices under their throttle, and the automatic leave, as queued
// outbox rows of an offline account.
#include "apps/desktop/client/incoming/refusal.h"

#include "apps/desktop/client/incoming/incoming_log.h"
#include "apps/desktop/client/incoming/tests/offline_incoming.h"
#include "apps/desktop/store/contacts.h"

namespace lumbrio::client::testing {
namespace {

namespace pl = proto::payload;
using namespace std::chrono_literals;

const std::string GROUP = "g_00000000000000000000000000000001";

class RefusalTest : public OfflineIncomingTest {
 protected:
  void notice(const std::string& peer, const std::string& kind, std::vector<std::string> ids = {}) {
    ASSERT_TRUE(run(*client_, incoming::throttled_notice(in(), peer, kind, std::move(ids), std::nullopt)));
  }
  Result<> leave(proto::GroupState state, const std::string& adder = "u-b") {
    return run(*client_, incoming::leave_group_for_privacy(in(), std::move(state), adder, me_.user_id));
  }
  std::size_t notices() { return outbox().size(); }
  proto::GroupState group_with(std::vector<std::string> others) {
    others.insert(others.begin(), me_.user_id);
    proto::GroupState s = group_record(GROUP, others).group->state;
    s.version = 4;
    return s;
  }
};

TEST_F(RefusalTest, EmptyNoticesGoOncePerPeerAndKindInTheWindow) {
  notice("u-b", "messages");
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
  ASSERT_EQ(update.members.size(), 2u);
  EXPECT_TRUE(update.members[0].admin);  // someone must be left to administer it
  EXPECT_EQ(update.version, 5u);
  const auto& told = std::get<pl::Refused>(rows[1].payload);
  EXPECT_EQ(rows[1].peer, "u-b");
  EXPECT_EQ(told.kind, "groups");
  EXPECT_EQ(told.group, GROUP);
  EXPECT_FALSE(*store::load_contact(store(), GROUP));
  EXPECT_EQ(lines.count("gruptan çıkıldı"), 1u);

  // The same add again within the window only logs.
  clock_->advance(599'999ms);
  ASSERT_TRUE(leave(group_with({"u-b", "u-c"})));
  EXPECT_EQ(outbox().size(), 2u);
  EXPECT_EQ(lines.count("çıkış az önce bildirildi"), 1u);
  clock_->advance(1ms);
  ASSERT_TRUE(leave(group_with({"u-b", "u-c"})));
  EXPECT_EQ(outbox().size(), 4u);  // the state and, its window over too, the notice
}

TEST_F(RefusalTest, AGroupOfTheUserAloneOnlyLogs) {
  LineCapture lines(incoming::log());
  ASSERT_TRUE(leave(group_with({})));
  EXPECT_TRUE(outbox().empty());
  EXPECT_EQ(lines.count("gruptan çıkıldı"), 1u);
}

}  // namespace
}  // namespace lumbrio::client::testing
