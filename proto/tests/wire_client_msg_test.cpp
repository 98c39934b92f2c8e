// The exact texts of every client frame and request.
#include "proto/client_msg.h"

#include "proto/json_writer.h"

#include <gtest/gtest.h>

#include <limits>

namespace lumbrio::proto {
namespace {

// Pins the exact JSON that client_msg::serialize produces for client frames and requests. One
// table pairs a built ClientMsg with its text, and a single loop serializes the rows and compares
// whole strings, so member order, spacing, null members and escaping all count. Requests are
// nested: a Request goes into a client_msg::Req with an id and comes out as a "req" frame holding
// the op and its fields. A second test drives the fallback key writer directly on a json::Writer,
// apart from serialize.
const SignedOneTimeKey KEY{"AAAAAAAAAAE", "K1", "S1"};
// Differs from KEY in all three members, so a writer that mixed up the one-time list and the
// fallback key would change the expected text. The fb_ prefix is part of the id and has to come
// out unchanged.
const SignedOneTimeKey FALLBACK{"fb_AAAAAAAAAAI", "K2", "S2"};

// Takes the Request by value and moves it on, so a row can pass a concrete type such as
// request::GetDevices and let it convert first to Request and then, inside Req, to ClientMsg.
ClientMsg req(std::uint64_t id, Request r) { return client_msg::Req{id, std::move(r)}; }

TEST(ClientMsgWriter, WritesEveryFrameAndRequestExactly) {
  // The label is for failure output alone; the other two members have to be edited together, since
  // the text is spelled out by hand and not derived from the message.
  struct Case {
    const char* what;
    ClientMsg msg;
    const char* text;
  };
  const Case cases[] = {
      {"register with keys", client_msg::Register{"IK", "SK", {KEY}, FALLBACK, "SIG"},
       R"({"t":"register","identity_key":"IK","signing_key":"SK","one_time_keys":[{"key_id":"AAAAAAAAAAE","key":"K1","signature":"S1"}],"fallback_key":{"key_id":"fb_AAAAAAAAAAI","key":"K2","signature":"S2"},"signature":"SIG"})"},
      {"register without keys: [] and null in fourth place", client_msg::Register{"IK", "SK", {}, std::nullopt, "SIG"},
       R"({"t":"register","identity_key":"IK","signing_key":"SK","one_time_keys":[],"fallback_key":null,"signature":"SIG"})"},
      {"login", client_msg::Login{"d1"}, R"({"t":"login","device_id":"d1"})"},
      {"prove", client_msg::Prove{"c2ln"}, R"({"t":"prove","signature":"c2ln"})"},
      {"ack", client_msg::Ack{{"e1"}}, R"({"t":"ack","envelope_ids":["e1"]})"},
      {"restore_begin", client_msg::RestoreBegin{"ayşe"}, R"({"t":"restore_begin","query":"ayşe"})"},
      {"restore_prove", client_msg::RestoreProve{"YXV0aA=="}, R"({"t":"restore_prove","auth":"YXV0aA=="})"},
      {"restore_get", client_msg::RestoreGet{262144}, R"({"t":"restore_get","offset":262144})"},
      {"upload_one_time_keys", req(1, request::UploadOneTimeKeys{{KEY}, FALLBACK}),
       R"({"t":"req","id":1,"req":{"op":"upload_one_time_keys","keys":[{"key_id":"AAAAAAAAAAE","key":"K1","signature":"S1"}],"fallback_key":{"key_id":"fb_AAAAAAAAAAI","key":"K2","signature":"S2"}}})"},
      {"upload_one_time_keys without fallback", req(1, request::UploadOneTimeKeys{{}, std::nullopt}),
       R"({"t":"req","id":1,"req":{"op":"upload_one_time_keys","keys":[],"fallback_key":null}})"},
      {"get_devices", req(2, request::GetDevices{"u1"}), R"({"t":"req","id":2,"req":{"op":"get_devices","user_id":"u1"}})"},
      {"claim_key", req(3, request::ClaimKey{"d1"}), R"({"t":"req","id":3,"req":{"op":"claim_key","device_id":"d1"}})"},
      {"lookup escapes quotes, backslash and control bytes only",
       req(4, request::Lookup{"a\"b\\c\td\ne\x01/ş\x7f"}),
       "{\"t\":\"req\",\"id\":4,\"req\":{\"op\":\"lookup\",\"query\":\"a\\\"b\\\\c\\td\\ne\\u0001/ş\x7f\"}}"},
      {"set_username", req(5, request::SetUsername{"ali"}), R"({"t":"req","id":5,"req":{"op":"set_username","username":"ali"}})"},
      {"set_username without a name writes null", req(5, request::SetUsername{std::nullopt}),
       R"({"t":"req","id":5,"req":{"op":"set_username","username":null}})"},
      {"send: kind 0 and ephemeral false are written",
       req(6, request::Send{"u2", {{"d1", {0, "b0"}}, {"d2", {1, "b1"}}}, false}),
       R"({"t":"req","id":6,"req":{"op":"send","to_user":"u2","envelopes":[{"to_device":"d1","ciphertext":{"kind":0,"body":"b0"}},{"to_device":"d2","ciphertext":{"kind":1,"body":"b1"}}],"ephemeral":false}})"},
      {"send ephemeral", req(6, request::Send{"u2", {}, true}),
       R"({"t":"req","id":6,"req":{"op":"send","to_user":"u2","envelopes":[],"ephemeral":true}})"},
      {"ice_servers holds only op", req(7, request::IceServers{}), R"({"t":"req","id":7,"req":{"op":"ice_servers"}})"},
      {"blob_put first piece writes null", req(8, request::BlobPut{std::nullopt, "AAE=", false}),
       R"({"t":"req","id":8,"req":{"op":"blob_put","blob":null,"data":"AAE=","last":false}})"},
      {"blob_put last piece", req(8, request::BlobPut{"b1", "AA==", true}),
       R"({"t":"req","id":8,"req":{"op":"blob_put","blob":"b1","data":"AA==","last":true}})"},
      {"blob_get at u32 max length", req(9, request::BlobGet{"b1", 18446744073709551615ull, 4294967295u}),
       R"({"t":"req","id":9,"req":{"op":"blob_get","blob":"b1","offset":18446744073709551615,"len":4294967295}})"},
      {"set_presence_token", req(10, request::SetPresenceToken{"t1"}),
       R"({"t":"req","id":10,"req":{"op":"set_presence_token","token":"t1"}})"},
      {"set_presence_token without a token writes null", req(10, request::SetPresenceToken{std::nullopt}),
       R"({"t":"req","id":10,"req":{"op":"set_presence_token","token":null}})"},
      {"set_active", req(11, request::SetActive{false}), R"({"t":"req","id":11,"req":{"op":"set_active","active":false}})"},
      {"watch_presence", req(12, request::WatchPresence{{"t1", "t2"}}),
       R"({"t":"req","id":12,"req":{"op":"watch_presence","tokens":["t1","t2"]}})"},
      {"update_info holds only op", req(13, request::UpdateInfo{}), R"({"t":"req","id":13,"req":{"op":"update_info"}})"},
      {"update_chunk", req(14, request::UpdateChunk{0, 262144}),
       R"({"t":"req","id":14,"req":{"op":"update_chunk","offset":0,"len":262144}})"},
      {"park", req(15, request::Park{"b1", "c2FsdA==", "ab01"}),
       R"({"t":"req","id":15,"req":{"op":"park","blob":"b1","salt":"c2FsdA==","verifier":"ab01"}})"},
      {"unpark holds only op, id at u64 max", req(std::numeric_limits<std::uint64_t>::max(), request::Unpark{}),
       R"({"t":"req","id":18446744073709551615,"req":{"op":"unpark"}})"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all the rows that differ,
  // each with its label.
  for (const auto& c : cases) EXPECT_EQ(client_msg::serialize(c.msg), c.text) << c.what;
}

// Calls the writer twice in one object to cover both forms. The helper writes a name and a value
// but no braces, so its caller must have an object open, and the comma between the two members
// appears without the caller asking for it.
TEST(ClientMsgWriter, FallbackKeyMemberWriter) {
  json::Writer w;
  w.begin_object();
  // An empty optional still writes the member, as null, which is what the register and upload rows
  // without a fallback key rely on.
  write_fallback_key_field(w, std::nullopt);
  write_fallback_key_field(w, FALLBACK);
  w.end_object();
  // The repeated name comes from the two calls above: the writer does not refuse a name it has
  // already written, so keeping names unique is up to its callers.
  EXPECT_EQ(w.str(), R"({"fallback_key":null,"fallback_key":{"key_id":"fb_AAAAAAAAAAI","key":"K2","signature":"S2"}})");
}

}  // namespace
}  // namespace lumbrio::proto
