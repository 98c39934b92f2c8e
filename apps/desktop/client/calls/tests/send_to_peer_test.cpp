// Call signals end to end through the loopback server, peers recording what
// they decrypt.
#include "apps/desktop/client/calls/send_to_peer.h"

#include "apps/desktop/client/messaging/tests/recording_device.h"
#include "apps/desktop/client/session/conn_status.h"
#include "apps/desktop/store/contacts.h"

namespace lumbrio::client::testing {
namespace {

namespace cs = proto::call_signal;
namespace pl = proto::payload;

// Sends call signals between real client devices and checks what the peer decrypts, in which
// order, and what the sender's contact record looks like afterwards. `signal` runs one send to its
// end and `arrivals` lists what the peer has so far. Delivery goes on after the send returns, so a
// test waits with `got_call` or `wait_count` before reading the inbox. Offers and answers change
// trust and push the profile; the ICE, hangup and state signals serve to watch delivery alone.
class SendToPeerTest : public DevicesTest {
 protected:
  Result<std::uint32_t> signal(Device& from, const Device& to, proto::CallSignal s,
                               std::optional<std::string> only = std::nullopt, std::string call_id = "call-1") {
    return run(*from.client, from.client->hooks->send_to_peer(*from.client, to.user(), std::move(only),
                                                              std::move(call_id), std::move(s)));
  }
  // A record of `peer` with this conversation time.
  static void save(Device& on, const Device& peer, std::int64_t last_ts = 0) {
    // Trust and the profile flag stay at their defaults, so the first offer after this still has
    // both to do.
    store::Contact c;
    c.user_id = peer.user();
    c.last_ts = last_ts;
    ASSERT_TRUE(store::save_contact(*on.client->store, c));
  }
  static proto::CallSignal offer() {
    cs::Offer o;
    o.sdp = "v=0";
    o.video = true;
    return o;
  }
  static std::optional<store::Contact> record(Device& on, const std::string& id) {
    auto c = store::load_contact(*on.client->store, id);
    EXPECT_TRUE(c);
    // A failed load and a missing record both come back empty; the expectation above tells them
    // apart.
    return c ? *c : std::nullopt;
  }
  static bool got_call(const Device& d, std::size_t count = 1) {
    // The count covers the whole inbox, calls waited for earlier included: a second call needs 2,
    // not another 1.
    return d.inbox->wait_count([](const proto::Payload& p) { return std::holds_alternative<pl::Call>(p); }, count);
  }
  // The kinds of the payloads the device decrypted, in arrival order: "call {id}" or "profile".
  static std::vector<std::string> arrivals(const Device& d) {
    std::vector<std::string> out;
    // Payloads of other kinds are left out, so the lists compared in the tests say nothing about
    // them.
    for (const auto& p : d.inbox->entries()) {
      if (const auto* c = std::get_if<pl::Call>(&p)) out.push_back("call " + c->call_id);
      else if (std::holds_alternative<pl::Profile>(p)) out.push_back("profile");
    }
    return out;
  }
};

TEST_F(SendToPeerTest, OfferOpensTheConversationAfterTheProfile) {
  Device& a = device("a");
  Device& b = device("b");
  save(a, b);
  auto sent = signal(a, b, offer());
  ASSERT_TRUE(sent) << sent.error().text();
  EXPECT_EQ(*sent, 1u);
  ASSERT_TRUE(got_call(b));
  EXPECT_EQ(arrivals(b), (std::vector<std::string>{"profile", "call call-1"}));
  const auto stored = record(a, b.user());
  ASSERT_TRUE(stored);
  // The record began without a conversation time, and the offer fills it with the current one. The
  // clock is driven by hand, so the times can be compared exactly.
  EXPECT_EQ(stored->last_ts, now_ms(*a.client));
  EXPECT_TRUE(stored->trusted);
  EXPECT_TRUE(stored->profile_sent);
}

TEST_F(SendToPeerTest, OfferKeepsAnEarlierConversationTime) {
  Device& a = device("a");
  Device& b = device("b");
  save(a, b, 77);
  ASSERT_TRUE(signal(a, b, offer()));
  const auto stored = record(a, b.user());
  ASSERT_TRUE(stored);
  // Only an empty time is filled in; a call does not move an existing conversation.
  EXPECT_EQ(stored->last_ts, 77);
  EXPECT_TRUE(stored->trusted);
}

TEST_F(SendToPeerTest, IceTouchesNoRecordAndPushesNoProfile) {
  Device& a = device("a");
  Device& b = device("b");
  ASSERT_TRUE(signal(a, b, cs::Ice{.candidates = {"c1"}}));
  ASSERT_TRUE(got_call(b));
  EXPECT_EQ(arrivals(b), std::vector<std::string>{"call call-1"});
  // No record was saved beforehand, so this also shows that the signal creates none.
  EXPECT_FALSE(record(a, b.user()));
}

// Once trusted with the profile delivered, an offer goes alone; a profile due again still goes first.
TEST_F(SendToPeerTest, LaterOffersCarryOnlyAProfileThatIsDue) {
  Device& a = device("a");
  Device& b = device("b");
  save(a, b);
  ASSERT_TRUE(signal(a, b, offer(), std::nullopt, "first"));
  ASSERT_TRUE(signal(a, b, offer(), std::nullopt, "second"));
  auto due = record(a, b.user());
  ASSERT_TRUE(due);
  // Clears the profile flag alone and leaves trust set, so a trusted contact is not enough to skip
  // the profile.
  due->profile_sent = false;
  ASSERT_TRUE(store::save_contact(*a.client->store, *due));
  ASSERT_TRUE(signal(a, b, offer(), std::nullopt, "third"));
  ASSERT_TRUE(got_call(b, 3));
  EXPECT_EQ(arrivals(b), (std::vector<std::string>{"profile", "call first", "call second", "profile", "call third"}));
}

// The caller waits on the answer: trust and the profile come behind it.
TEST_F(SendToPeerTest, AnswerGoesFirstAndTheProfileFollows) {
  Device& a = device("a");
  Device& b = device("b");
  save(a, b, 5);
  ASSERT_TRUE(signal(a, b, cs::Answer{.sdp = "v=0"}));
  // Waits for the profile rather than the call because it is the later of the two; once it is in,
  // the list is complete.
  ASSERT_TRUE(b.inbox->wait_count([](const proto::Payload& p) { return std::holds_alternative<pl::Profile>(p); }));
  EXPECT_EQ(arrivals(b), (std::vector<std::string>{"call call-1", "profile"}));
  EXPECT_TRUE(record(a, b.user())->trusted);
}

TEST_F(SendToPeerTest, DeviceArgumentReachesThatDeviceAlone) {
  Device& a = device("a");
  Device& b1 = device("b1");
  Device& b2 = device("b2", b1.user());
  // `b1` supplies just the user id here; the device id is what selects `b2`.
  auto only = signal(a, b1, cs::Hangup{.reason = "busy"}, b2.me.device_id, "to-b2");
  ASSERT_TRUE(only) << only.error().text();
  EXPECT_EQ(*only, 1u);
  ASSERT_TRUE(got_call(b2));
  // What reaches both next tells whether the first reached b1 too.
  ASSERT_TRUE(signal(a, b1, cs::State{.muted = true}, std::nullopt, "to-all"));
  ASSERT_TRUE(got_call(b1));
  ASSERT_TRUE(got_call(b2, 2));
  EXPECT_EQ(arrivals(b1), std::vector<std::string>{"call to-all"});
  EXPECT_EQ(arrivals(b2), (std::vector<std::string>{"call to-b2", "call to-all"}));
}

TEST_F(SendToPeerTest, PeerOfflineAtTheSendNeverGetsTheSignal) {
  Device& a = device("a");
  Device& b = device("b");
  server_.drop_connections(b.me.device_id);
  // The send must not start before the connection is known to be down, or the signal might still
  // get through.
  ASSERT_TRUE(wait_conn(*b.events, conn_status::CONNECTING));
  auto missed = signal(a, b, cs::Ice{.candidates = {"c1"}}, std::nullopt, "missed");
  ASSERT_TRUE(missed) << missed.error().text();
  // Reaching nobody is a success with a count of zero, so a caller has to look at the number to
  // learn that the peer is away.
  EXPECT_EQ(*missed, 0u);
  // Back online, it gets what is sent from now on, and nothing before.
  ASSERT_TRUE(wait_sleeping(*clock_, timings_.backoff_first));
  clock_->advance(timings_.backoff_first);
  // The second time online, as the first was the sign-in before the drop.
  ASSERT_TRUE(wait_conn(*b.events, conn_status::ONLINE, 2));
  ASSERT_TRUE(signal(a, b, cs::Ice{.candidates = {"c2"}}, std::nullopt, "later"));
  ASSERT_TRUE(got_call(b));
  // The later signal arrives alone, so the missed one was not kept and delivered ahead of it.
  EXPECT_EQ(arrivals(b), std::vector<std::string>{"call later"});
}

}  // namespace
}  // namespace lumbrio::client::testing
