// The start-up sweep over what a kill may leave behind.
#include "apps/desktop/client/messaging/unqueued_sends.h"

#include "apps/desktop/client/people/tests/offline_account.h"
#include "apps/desktop/store/outbox.h"

namespace lumbrio::client::testing {
namespace {

// Works on the account's store directly: the tests write messages, outbox rows and the upload list
// by hand, then let the sweep decide which messages still have something to send them.
class UnqueuedSendsTest : public OfflineAccountTest {
 protected:
  // An own message still "sending", with nothing that sends it.
  void save_own_sending(const std::string& id) {
    store::ChatMessage m;
    m.id = id;
    m.conv = "u-peer";
    m.from_me = true;
    m.status = "sending";
    save(m);
  }
};

TEST_F(UnqueuedSendsTest, FailsOnlyOwnSendingMessagesThatNothingWillSend) {
  // An outbox row or a pending upload is each enough to keep a message "sending". Only the second
  // row has neither, so it is the one that changes.
  const struct {
    const char* what;
    bool from_me;
    const char* status;
    bool row;
    bool pending_upload;
    const char* after;
  } cases[] = {
      {"sending with its outbox row", true, "sending", true, false, "sending"},
      {"sending without a row", true, "sending", false, false, "failed"},
      {"sending with a pending upload", true, "sending", false, true, "sending"},
      {"already failed", true, "failed", false, false, "failed"},
      {"sent", true, "sent", false, false, "sent"},
      {"a peer's message", false, "received", false, false, "received"},
  };
  std::vector<std::string> uploads;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    store::ChatMessage m;
    m.id = "m" + std::to_string(i);
    m.conv = "u-peer";
    m.from_me = c.from_me;
    m.body = c.what;
    m.ts = 1000 + static_cast<std::int64_t>(i);
    m.status = c.status;
    save(m);
    if (c.row) {
      proto::payload::Text text;
      text.id = m.id;
      text.to = m.conv;
      // The outbox row carries the message's own id, which ties it to the message saved above.
      ASSERT_TRUE(store::outbox_insert(store(), m.id, {m.conv, text, m.id, std::nullopt}));
    }
    if (c.pending_upload) uploads.push_back(m.id);
  }
  ASSERT_TRUE(store::kv_set_pending_uploads(store(), uploads));

  auto swept = messaging::fail_unqueued_sends(store());
  ASSERT_TRUE(swept) << swept.error().text();
  // Counts the messages changed, not those looked at: m1 alone, although m3 ends as "failed" too.
  EXPECT_EQ(*swept, 1u);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ((*store::load_message(store(), "m" + std::to_string(i)))->status, cases[i].after) << cases[i].what;
}

TEST_F(UnqueuedSendsTest, AnUnreadableUploadListFailsNothing) {
  save_own_sending("m");
  // Stores a list first, because the UPDATE below changes only a row that exists; a missing list
  // would be a different case.
  ASSERT_TRUE(store::kv_set_pending_uploads(store(), {}));
  {
    // The block returns the lock before the sweep uses the same store.
    auto locked = store().lock();
    ASSERT_TRUE(locked.conn().exec("UPDATE kv SET v = zeroblob(40) WHERE k = 'pending_uploads';"));
  }
  // Without the list, a message waiting for its upload can't be told from a lost one, so the sweep
  // reports an error and leaves the status alone.
  EXPECT_FALSE(messaging::fail_unqueued_sends(store()));
  EXPECT_EQ((*store::load_message(store(), "m"))->status, "sending");
}

// The sweep runs when the account opens, before any of its tasks.
TEST_F(UnqueuedSendsTest, RunsWhenTheAccountOpens) {
  save_own_sending("m");
  restart();
  // Nothing here calls the sweep, so the "failed" below can only come from opening the account.
  client_ = open("a");
  EXPECT_EQ((*store::load_message(store(), "m"))->status, "failed");
}

}  // namespace
}  // namespace lumbrio::client::testing
