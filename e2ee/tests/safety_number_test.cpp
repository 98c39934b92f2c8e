// Safety numbers, pinned against values computed independently with Python's hashlib.
#include "e2ee/safety_number.h"

#include <gtest/gtest.h>

namespace lumbrio::e2ee::safety_number_test {
namespace {

constexpr const char* KEY_A = "3Tn6Jb0ZrWcE2pC0qkQw8yVxJ1mY9G5sH7dK4uL2aPo";
constexpr const char* KEY_B = "Zk1q2W3e4R5t6Y7u8I9o0PaSdFgHjKlZxCvBnMqWeRt";
// The leading '+' is 0x2B and sorts before '3' (0x33) and 'Z' (0x5A), so bytewise order puts KEY_C
// first, then KEY_A and KEY_B.
constexpr const char* KEY_C = "+8bq/Ohx0c4mTgkq1JxV5zYtnCwL3pR6sA2dE9fG7hU";

// Passing this local type shows that join_signing_keys needs nothing of a device but its
// signing_key member.
struct Device {
  std::string signing_key;
};

TEST(SafetyNumberTest, KeyMaterialIsSortedBytewiseWhateverTheOrder) {
  const std::string expected = std::string(KEY_C) + "," + KEY_A + "," + KEY_B;
  EXPECT_EQ(join_signing_keys(std::vector<Device>{{KEY_A}, {KEY_B}, {KEY_C}}), expected);
  EXPECT_EQ(join_signing_keys(std::vector<Device>{{KEY_B}, {KEY_C}, {KEY_A}}), expected);
  // Equal keys are all kept, and a key that is the beginning of another sorts before it.
  EXPECT_EQ(join_signing_keys(std::vector<Device>{{"ab"}, {"a"}, {"a"}}), "a,a,ab");
  EXPECT_EQ(join_signing_keys(std::vector<Device>{}), "");
}

TEST(SafetyNumberTest, FingerprintsMatchTheIndependentComputation) {
  struct Case {
    const char* user_id;
    std::string key_material;
    const char* fingerprint;
  };
  // Every group has five digits, padded with zeros on the left: 621 is written 00621. An empty key
  // material still gives a full fingerprint, since the user id goes in as well.
  const Case cases[] = {
      {"alice", join_signing_keys(std::vector<Device>{{KEY_A}, {KEY_B}, {KEY_C}}),
       "57668 29621 75557 20295 79820 26539"},
      {"bob", KEY_B, "74260 22014 86640 26485 27984 42870"},
      {"carol", "", "61958 32552 77641 77535 18685 04927"},  // no devices; keeps its leading zero
      {"user-4", KEY_A, "00621 09333 45031 47671 46921 81349"},
  };
  for (const auto& c : cases) EXPECT_EQ(numeric_fingerprint(c.user_id, c.key_material), c.fingerprint) << c.user_id;
}

TEST(SafetyNumberTest, BothSidesComputeTheSameNumber) {
  const auto alice = numeric_fingerprint("alice", KEY_A);
  const auto bob = numeric_fingerprint("bob", KEY_B);
  EXPECT_EQ(combine_fingerprints(alice, bob), combine_fingerprints(bob, alice));
  // The smaller text goes first, which is what makes the result independent of whose number is
  // passed first.
  EXPECT_EQ(combine_fingerprints("00621 09333", "57668 29621"), "00621 09333 57668 29621");
  EXPECT_EQ(combine_fingerprints(alice, alice), alice + " " + alice);
  // A fingerprint is 30 digits and 5 spaces, so 35 characters; two of them and the joining space
  // make 71.
  EXPECT_EQ(combine_fingerprints(alice, bob).size(), 71u);
}

}  // namespace
}  // namespace lumbrio::e2ee::safety_number_test
