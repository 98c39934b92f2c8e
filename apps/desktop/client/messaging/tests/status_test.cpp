// How a stored message's status and time move, the "status" event, and two
// changes of one message racing on the blocking pool.
#include "apps/desktop/client/messaging/message_status.h"

#include "apps/desktop/client/people/tests/offline_account.h"

#include <boost/asio/post.hpp>

namespace lumbrio::client::testing::status_test {
namespace {

namespace asio = boost::asio;

// The time message() stores; T1 is the time a change brings. They differ so that a row shows
// whether the change's time replaced the stored one.
constexpr std::int64_t T0 = 1'000;
constexpr std::int64_t T1 = 2'000;

// One row is one set_message_status call on a fresh message. An event is expected exactly when the
// status or the time ends up different from what was stored.
struct StatusCase {
  std::string what;
  std::string current;
  std::string next;
  // Without a value the stored time stays at T0.
  std::optional<std::int64_t> time;
  std::string status;  // afterwards
  std::int64_t ts;     // afterwards
  bool event;
};

// "failed" stands outside the forward order: it replaces even "read", and "sent" may replace it
// again. Status and time are judged apart, so a "sent" too old to change the status still moves
// the time from 1000 to 2000.
const std::vector<StatusCase> STATUS_CASES = {
    {"sent moves sending on and takes the server's time", "sending", "sent", T1, "sent", T1, true},
    {"read may skip delivered", "sent", "read", std::nullopt, "read", T0, true},
    {"delivered after read stays read", "read", "delivered", std::nullopt, "read", T0, false},
    {"failed overrides read", "read", "failed", std::nullopt, "failed", T0, true},
    {"sent after failed applies again", "failed", "sent", std::nullopt, "sent", T0, true},
    {"failed on failed changes nothing", "failed", "failed", std::nullopt, "failed", T0, false},
    {"a repeated sent with the same time changes nothing", "sent", "sent", T0, "sent", T0, false},
    {"a repeated sent with another time moves only the time", "sent", "sent", T1, "sent", T1, true},
    {"a stale sent keeps delivered but takes the time", "delivered", "sent", T1, "delivered", T1, true},
    {"an unknown word ranks below every step", "sending", "queued", std::nullopt, "sending", T0, false},
};

asio::awaitable<void> nothing() { co_return; }

class StatusTest : public OfflineAccountTest {
 protected:
  StatusTest() : OfflineAccountTest(false) {}

  store::ChatMessage message(const std::string& id, const std::string& status) {
    store::ChatMessage m;
    m.id = id;
    m.conv = "u-x";
    m.from_me = true;
    m.ts = T0;
    m.status = status;
    return m;
  }
  std::optional<store::ChatMessage> stored(const std::string& id) { return *store::load_message(store(), id); }
  messaging::Messaging& messaging() { return *account(*client_).messaging; }
};

TEST_F(StatusTest, MovesForwardOnlyExceptFailed) {
  for (std::size_t i = 0; i < STATUS_CASES.size(); ++i) {
    const auto& c = STATUS_CASES[i];
    const std::string id = "m" + std::to_string(i);
    save(message(id, c.current));
    // The log also holds the events of earlier rows, so only entries past this count belong to the
    // call below.
    const std::size_t before = events_->log.entries().size();
    ASSERT_TRUE(run(*client_, messaging::set_message_status(messaging(), id, c.next, c.time))) << c.what;
    const auto m = stored(id);
    ASSERT_TRUE(m) << c.what;
    EXPECT_EQ(m->status, c.status) << c.what;
    EXPECT_EQ(m->ts, c.ts) << c.what;
    const auto events = events_->log.entries();
    // Stays empty for a row without an event, so the comparison also proves that nothing was sent.
    std::vector<Event> expected;
    if (c.event)
      expected.push_back({"status", R"({"id":")" + id + R"(","conv":"u-x","status":")" + c.status +
                                        R"(","ts":)" + std::to_string(c.ts) + "}"});
    EXPECT_EQ(std::vector<Event>(events.begin() + static_cast<std::ptrdiff_t>(before), events.end()), expected)
        << c.what;
  }
}

TEST_F(StatusTest, UnknownMessageIsNoError) {
  EXPECT_TRUE(run(*client_, messaging::set_message_status(messaging(), "nope", "read")));
  EXPECT_TRUE(events_->log.entries().empty());
}

TEST_F(StatusTest, RacingChangesNeverMoveBackwards) {
  save(message("m", "sending"));
  // The blocking pool stalls until both changes wait for it.
  std::promise<void> gate;
  // The shared future keeps the handler copyable.
  asio::post(runtime().blocking, [opened = gate.get_future().share()] { opened.wait(); });
  auto delivered = start(*client_, messaging::set_message_status(messaging(), "m", "delivered"));
  auto sent = start(*client_, messaging::set_message_status(messaging(), "m", "sent", T1));
  // Each empty run gives the two started changes another turn to reach the pool before the gate
  // opens.
  for (int i = 0; i < 20; ++i) run(*client_, nothing());
  // Has to come before the get() calls, which would otherwise wait forever for work held behind
  // the gate.
  gate.set_value();
  EXPECT_TRUE(delivered.get());
  EXPECT_TRUE(sent.get());
  const auto m = stored("m");
  // Both orders must end here: "delivered" first makes "sent" stale, yet its T1 is taken; "sent"
  // first stores T1, and "delivered" brings no time to replace it.
  EXPECT_EQ(m->status, "delivered");
  EXPECT_EQ(m->ts, T1);
}

}  // namespace
}  // namespace lumbrio::client::testing::status_test
