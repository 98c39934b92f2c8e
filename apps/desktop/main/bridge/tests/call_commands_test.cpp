// The call commands through the dispatcher between real clients of the
// loopback server, whose devices record the signals they decrypt.
#include "apps/desktop/client/calls/calls_state.h"
#include "apps/desktop/main/bridge/tests/device_bridge_fixture.h"
#include "apps/desktop/store/contacts.h"
#include "proto/payload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumbrio::bridge::testing {
namespace {

namespace pl = proto::payload;
namespace cs = proto::call_signal;
using client::testing::Device;

// Drives the call commands by name and JSON through the dispatcher and checks both ends: the text
// answered to the page and the payloads recorded by the receiving devices. A test makes its
// devices first, then calls use(), which stores the peer's contact, activates the account and
// starts the dispatcher over the full command table. Signals arrive in their own time, so
// got_call() waits for a call id before calls_of() copies what has come so far.
class CallCommands : public DeviceBridgeTest {
 protected:
  // Commands go to `d`'s account, which has already sent its profile to `peer`.
  void use(Device& d, const Device* peer = nullptr) {
    // A failed assertion in here leaves use() alone, not the test, which would then go on without
    // a dispatcher.
    if (peer) {
      store::Contact c;
      c.user_id = peer->user();
      c.profile_sent = true;
      c.trusted = true;
      ASSERT_TRUE(store::save_contact(*d.client->store, c));
    }
    activate(d.client);
    start(command_table());
  }
  static std::vector<pl::Call> calls_of(const Device& d) {
    std::vector<pl::Call> out;
    // The inbox holds payloads of other kinds too; get_if gives null for those, so they are
    // skipped and the calls stay in order of arrival.
    for (const auto& p : d.inbox->entries())
      if (const auto* c = std::get_if<pl::Call>(&p)) out.push_back(*c);
    return out;
  }
  static bool got_call(const Device& d, const std::string& call_id) {
    return d.inbox->wait_count([&](const proto::Payload& p) {
      const auto* c = std::get_if<pl::Call>(&p);
      return c && c->call_id == call_id;
    });
  }
};

TEST_F(CallCommands, SignalsReachThePeersDevicesOrOneOfThem) {
  Device& a = device("a");
  Device& b1 = device("b1");
  // b2 and b3 are registered under b1's user id, so this peer has three devices: a null `device`
  // answers 3, naming b2 answers 1.
  Device& b2 = device("b2", b1.user());
  Device& b3 = device("b3", b1.user());
  use(a, &b1);
  // Only a fragment of an object: it is spliced in as the last key, and the closing brace is added
  // at the place of use.
  const std::string hangup = R"("signal":{"s":"hangup","reason":"bitti"})";

  EXPECT_EQ(answer("call_signal", R"({"peer":")" + b1.user() + R"(","device":null,"callId":"c1",)" + hangup + "}"),
            "3");
  for (const Device* d : {&b1, &b2, &b3}) EXPECT_TRUE(got_call(*d, "c1")) << d->client->profile;

  EXPECT_EQ(answer("call_signal", R"({"peer":")" + b1.user() + R"(","device":")" + b2.me.device_id +
                                      R"(","callId":"c2","signal":{"s":"roster","room":{"participants":[],"video":false}}})"),
            "1")
      << "a roster without \"ended\"";
  // An assertion, since back() on an empty list would be undefined. c1 was waited for above, so
  // the last call recorded here is c2.
  ASSERT_TRUE(got_call(b2, "c2"));
  const auto roster = calls_of(b2).back();
  ASSERT_TRUE(std::holds_alternative<cs::Roster>(roster.signal));
  EXPECT_FALSE(std::get<cs::Roster>(roster.signal).ended);

  const struct {
    const char* what;
    std::string args;
    std::string error_start;
  } refusals[] = {
      {"an unknown kind", R"({"peer":"p","callId":"c","signal":{"s":"dans"}})",
       "error: invalid args `signal` for command `call_signal`: "},
      {"a missing field", R"({"peer":"p","callId":"c","signal":{"s":"answer"}})",
       "error: invalid args `signal` for command `call_signal`: "},
      {"no call id", R"({"peer":"p","signal":{"s":"hangup","reason":"x"}})",
       "error: invalid args `callId` for command `call_signal`: command call_signal missing required key callId"},
  };
  // Only the start is compared: the first two rows leave the signal reader's own reason open, the
  // last one gives the text about the missing key.
  for (const auto& row : refusals) EXPECT_TRUE(answer("call_signal", row.args).starts_with(row.error_start)) << row.what;
  // b1 keeps the one call c1: c2 was addressed to b2 alone, and the refusals stopped before a
  // send.
  EXPECT_EQ(calls_of(b1).size(), 1u) << "nothing more was sent";
}

TEST_F(CallCommands, SyncGoesOnlyToTheUsersOtherDevices) {
  Device& a1 = device("a1");
  use(a1);
  const std::string sync = R"({"callId":"c9","signal":{"s":"hangup","reason":"başka cihazda"}})";
  EXPECT_EQ(answer("call_sync_own", sync), "null") << "a single device: nothing to send";
  // The command answers null whether or not another device exists, so the server's count of sends
  // is what shows that nothing left.
  EXPECT_EQ(server_.received("send"), 0u);

  Device& a2 = device("a2", a1.user());
  EXPECT_EQ(answer("call_sync_own", sync), "null");
  EXPECT_TRUE(got_call(a2, "c9"));
}

TEST_F(CallCommands, IceServersAreListedAsTheServerGivesThem) {
  Device& a = device("a");
  use(a);
  EXPECT_EQ(answer("ice_servers"), "[]");
  // The second server has neither user name nor credential, and the expected JSON leaves those
  // keys out instead of writing null.
  server_.set_ice_servers({{{"turn:relay.example:3478", "turns:relay.example:5349"}, "kullanıcı", "gizli"},
                           {{"stun:stun.example:3478"}, std::nullopt, std::nullopt}});
  EXPECT_EQ(answer("ice_servers"),
            R"([{"urls":["turn:relay.example:3478","turns:relay.example:5349"],"username":"kullanıcı",)"
            R"("credential":"gizli"},{"urls":["stun:stun.example:3478"]}])");

  // A faulty response has to surface as an error, since an empty list is a valid answer, as the
  // first check of this test shows.
  server_.set_request_fault("ice_servers", testserver::RequestFault::empty_res);
  EXPECT_TRUE(answer("ice_servers").starts_with("error: "));
}

TEST_F(CallCommands, ParkedCallsAreTakenOnceAndOnlyWhileYoung) {
  Device& a = device("a");
  use(a);
  // The events are put straight into the account's parked calls, so no second device or server
  // traffic is needed to fill them.
  auto& parked = account(*a.client).calls->parked;
  client::calls::CallEvent old_call{"u-old", "d-old", "eski", cs::Hangup{"x"}, false};
  client::calls::CallEvent new_call{"u-new", "d-new", "yeni", cs::Hangup{"y"}, true};
  const std::int64_t t0 = clock_->now_ms();
  ASSERT_TRUE(parked.park(t0, old_call));
  clock_->set_wall(t0 + 50'000);
  ASSERT_TRUE(parked.park(t0 + 50'000, new_call));
  clock_->set_wall(t0 + 70'000);

  EXPECT_EQ(answer("take_parked_calls"), "[" + client::calls::call_event_json(new_call, t0 + 50'000) + "]")
      << "the call of 70 s is dropped, the one of 20 s kept, with the time it came";
  // The expected text above comes from call_event_json itself; this checks on its own that the
  // time is written, as the last key of the object.
  EXPECT_NE(client::calls::call_event_json(new_call, t0).find(",\"receivedAt\":" + std::to_string(t0) + "}"), std::string::npos);
  EXPECT_EQ(answer("take_parked_calls"), "[]");
}

}  // namespace
}  // namespace lumbrio::bridge::testing
