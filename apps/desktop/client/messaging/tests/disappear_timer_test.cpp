// The user's change of a conversation's timer on an offline account: what is
// stored and what waits in the outbox for the peer.
#include "apps/desktop/client/messaging/disappear_timer.h"

#include "apps/desktop/client/people/tests/offline_account.h"
#include "apps/desktop/store/outbox.h"
#include "proto/payload.h"

namespace lumbrio::client::testing {
namespace {

class DisappearTimerTest : public OfflineAccountTest {
 protected:
  // Every change goes to the same peer, "u-b", and run() waits for its result.
  Result<store::Contact> set(std::uint32_t secs) { return run(*client_, messaging::set_disappear(*client_, "u-b", secs)); }
  std::vector<store::OutboxItem> rows() {
    auto loaded = store::outbox_load(store());
    // A failed load marks the test as failed and yields an empty list, so the loop never touches a
    // missing value.
    EXPECT_TRUE(loaded);
    std::vector<store::OutboxItem> out;
    if (loaded)
      for (const auto& [id, item] : loaded->items) out.push_back(item);
    return out;
  }
};

TEST_F(DisappearTimerTest, AChangeIsQueuedForThePeerOnce) {
  auto changed = set(86400);
  ASSERT_TRUE(changed) << changed.error().text();
  EXPECT_EQ(changed->disappear, 86400u);
  EXPECT_EQ(changed->last_body.has_value(), true) << "the system line is the chat-list line";
  // The second call asks for the same 86400 seconds (24 * 60 * 60). It has to succeed, yet the
  // outbox must still hold the single row of the first call.
  ASSERT_TRUE(set(86400));
  const auto queued = rows();
  ASSERT_EQ(queued.size(), 1u) << "an unchanged timer sends nothing";
  EXPECT_EQ(queued[0].peer, "u-b");
  EXPECT_FALSE(queued[0].recipients) << "the peer and the user's other devices";
  EXPECT_EQ(queued[0].payload, proto::Payload(proto::payload::Timer{"u-b", 86400}));
}

TEST_F(DisappearTimerTest, RefusalsStoreNothing) {
  auto odd = set(60);
  ASSERT_FALSE(odd);
  EXPECT_EQ(odd.error().text(), "geçersiz süre");
  // value() unwraps the load itself, which has to succeed; what must be absent is the contact
  // inside it.
  EXPECT_FALSE(store::load_contact(store(), "u-b").value()) << "no record made";
  EXPECT_TRUE(rows().empty());
}

}  // namespace
}  // namespace lumbrio::client::testing
