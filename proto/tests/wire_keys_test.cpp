// Stored device lists, signed one-time keys and ICE servers.
#include "proto/keys.h"

#include "proto/client_msg.h"
#include "proto/keys_json.h"
#include "proto/tests/wire_frames.h"

#include <gtest/gtest.h>

namespace lumbrio::proto {
namespace {

// Checks the stored device list in both directions and how single key and ICE server records are
// written. write_device_list and read_device_list must undo each other, element order included.
// The list text is parsed directly, so its errors carry a line and column. A one-time key is first
// read from a claimed_key response and then written with json::to_json, which shows that the
// input's member order does not survive.
TEST(DeviceList, RoundTripsInOrder) {
  // d2 stands before d1 so that a sorting writer would fail, and the quote in the second identity
  // key must be escaped on the way out and restored on the way in.
  const std::vector<DeviceKeys> devices{{"d2", "I2", "S2"}, {"d1", "I\"1", "S1"}};
  const std::string text = write_device_list(devices);
  EXPECT_EQ(text,
            R"([{"device_id":"d2","identity_key":"I2","signing_key":"S2"},{"device_id":"d1","identity_key":"I\"1","signing_key":"S1"}])");
  EXPECT_EQ(read_device_list(text).value(), devices);
  EXPECT_EQ(write_device_list({}), "[]");
  EXPECT_TRUE(read_device_list(" [] ").value().empty());
}

TEST(DeviceList, DropsUnknownKeysOnRewrite) {
  // The members arrive in reverse order with one extra name. The rewrite has the three known
  // members in fixed order, so loading and saving a list loses whatever the reader does not know.
  auto read = read_device_list(R"([{"name":"laptop","signing_key":"S","identity_key":"I","device_id":"d"}])");
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(write_device_list(*read), R"([{"device_id":"d","identity_key":"I","signing_key":"S"}])");
}

TEST(DeviceList, OneBadDeviceFailsTheList) {
  struct Case {
    const char* what;
    const char* text;
    const char* error;
  };
  // The column is where the reader noticed the fault: 29 is the closing quote of the second
  // device_id name, before its value is read, and 92 is the brace that ends the second device
  // without a signing key.
  const Case cases[] = {
      {"signing key missing", R"([{"device_id":"a","identity_key":"I","signing_key":"S"},{"device_id":"b","identity_key":"I"}])",
       "missing field `signing_key` at line 1 column 92"},
      {"device id twice, same value", R"([{"device_id":"a","device_id":"a","identity_key":"I","signing_key":"S"}])",
       "duplicate field `device_id` at line 1 column 29"},
      {"key null", R"([{"device_id":"a","identity_key":null,"signing_key":"S"}])",
       "invalid type: null, expected a string at line 1 column 37"},
      {"element not an object", R"(["a"])", "invalid type: string \"a\", expected struct DeviceKeys at line 1 column 4"},
      {"not a list", R"({"device_id":"a"})", "invalid type: map, expected a sequence at line 1 column 17"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_device_list(c.text).error().text(), c.error) << c.what;
}

TEST(SignedOneTimeKey, WrittenInDeclaredOrderWhateverOrderItWasRead) {
  auto claimed = testing::read_response(
      R"({"op":"claimed_key","device_id":"d","key":{"signature":"S","key":"K","key_id":"AAAAAAAAAAE"}})");
  ASSERT_TRUE(claimed) << claimed.error().text();
  const auto& key = std::get<response::ClaimedKey>(*claimed).key;
  // An absent key also reads without error, as nullopt, so it is checked before it is
  // dereferenced.
  ASSERT_TRUE(key);
  EXPECT_EQ(json::to_json(*key), R"({"key_id":"AAAAAAAAAAE","key":"K","signature":"S"})");
}

// Absent credentials are left out altogether, unlike an absent fallback key, which is written as
// null. An empty credential counts as present and is written as "".
TEST(IceServer, WrittenForTheFrontEndWithoutAbsentCredentials) {
  EXPECT_EQ(json::to_json(IceServer{{"stun:a"}, std::nullopt, std::nullopt}), R"({"urls":["stun:a"]})");
  EXPECT_EQ(json::to_json(IceServer{{"turn:b"}, "u", ""}), R"({"urls":["turn:b"],"username":"u","credential":""})");
}

}  // namespace
}  // namespace lumbrio::proto
