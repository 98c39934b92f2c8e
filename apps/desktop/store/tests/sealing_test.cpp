// Sub-keys, tags and sealed records, pinned against values computed
// independently (Python hashlib/hmac).
#include "apps/desktop/store/record_names.h"
#include "apps/desktop/store/sealing.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace lumbrio::store::sealing_test {
namespace {

// Checks key derivation, record tags and record sealing without a store. Tests start from a
// predictable master key, derive a sub-key by label, and pass it to record_tag or to seal_record
// and open_record. Derivation and tags are deterministic and are compared with fixed hex strings,
// while sealing uses a fresh nonce and is checked by length, by opening again and by its refusals.
// Changing a label, a tag name or the derivation breaks the fixed values, and data already stored
// under the old ones would no longer be found or opened.
SecretKey counting_key(std::uint8_t first = 0) {
  std::array<std::uint8_t, 32> bytes;
  // Fills 32 consecutive values: first = 0 gives 0 to 31, first = 7 gives 7 to 38. Different
  // starts therefore stand for different profiles.
  std::iota(bytes.begin(), bytes.end(), first);
  return SecretKey(bytes);
}

std::string hex(const SecretKey& key) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (auto b : key.bytes()) {
    // The high half of the byte goes first, so 0x91 becomes "91" and a 32-byte key gives 64
    // characters.
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string text(const SecretBytes& bytes) { return std::string(bytes.view()); }

TEST(SubKeys, MatchIndependentSha256) {
  const struct {
    std::string_view label;
    const char* expected;
  } cases[] = {
      {SUBKEY_DATA, "91c5a15731a4fcc088217b111c953d68180684aa16247c15386a1f2b7d272c10"},
      {SUBKEY_TAG, "7481dc04d2f938672c2ac6fc0074bfe0a6ba8fd3e48fee3ce0c164a6ad2afbaa"},
      {SUBKEY_PICKLE, "b1ea147f4d090a42f99e948bd6132e8a9508fceac3086f74bc455f6a4b4fa03e"},
  };
  // The master key is the same for each label, so the label alone separates the sub-keys.
  for (const auto& c : cases) EXPECT_EQ(hex(derive_subkey(counting_key(), c.label)), c.expected) << c.label;
}

TEST(RecordTags, MatchIndependentHmacAndFollowTheKey) {
  const SecretKey tag_key = derive_subkey(counting_key(), SUBKEY_TAG);
  // The expected tags are 32 hex digits, or 16 bytes. The empty name is accepted and gets a tag
  // like the others.
  const struct {
    std::string name;
    const char* expected;
  } cases[] = {
      {names::contact_tag("alice"), "fcafa391cc6619205369e823cba1ee2a"},
      {names::session_tag("ÇğüşİÖ"), "490863694f1edd9025c3093409ec5041"},  // UTF-8 bytes of the name
      {"", "b38f2f3bbd2ca578bf3f15b56c759542"},
  };
  for (const auto& c : cases) EXPECT_EQ(record_tag(tag_key, c.name), c.expected) << c.name;

  // Same name under another master key: the tags must differ, so a tag from one profile does not
  // match in another.
  const SecretKey other = derive_subkey(counting_key(1), SUBKEY_TAG);
  EXPECT_NE(record_tag(other, "c:alice"), record_tag(tag_key, "c:alice"));
}

class Sealing : public ::testing::Test {
 protected:
  SecretKey key_ = derive_subkey(counting_key(), SUBKEY_DATA);
};

TEST_F(Sealing, EmptyPlaintextSealsToFortyBytesAndOpens) {
  const auto sealed = seal_record(key_, "kv:name", {});
  // The 40 bytes of overhead are a 24-byte nonce and a 16-byte authentication tag, so an empty
  // value still carries proof of its key and associated data.
  ASSERT_EQ(sealed.size(), SEAL_OVERHEAD);
  auto opened = open_record(key_, "kv:name", sealed);
  ASSERT_TRUE(opened) << opened.error().text();
  EXPECT_TRUE(opened->empty());
}

TEST_F(Sealing, FreshNonceEverySealingAndBothOpen) {
  const std::string plain = R"({"who":"nobody"})";
  const auto a = seal_record(key_, "kv:x", as_bytes(plain));
  const auto b = seal_record(key_, "kv:x", as_bytes(plain));
  // The ciphertext is as long as the plaintext: 16 bytes of JSON plus 40 gives 56.
  EXPECT_EQ(a.size(), plain.size() + SEAL_OVERHEAD);
  EXPECT_NE(a, b);
  EXPECT_EQ(text(open_record(key_, "kv:x", a).value()), plain);
  EXPECT_EQ(text(open_record(key_, "kv:x", b).value()), plain);
}

TEST_F(Sealing, RefusesShortForeignAndAlteredValues) {
  const auto good = seal_record(key_, "kv:name", as_bytes("Ayşe"));
  auto flipped = good;
  // Flips one bit of the last byte and keeps the length, so the refusal must come from
  // authentication and not from a size check.
  flipped.back() ^= 1;
  // The two messages split at the nonce length. Below 24 bytes the value is reported as malformed;
  // from 24 bytes on, opening is tried and fails. With 39 bytes, 15 remain after the nonce, one
  // short of a tag.
  const struct {
    const char* what;
    std::vector<std::uint8_t> sealed;
    std::string ad;
    SecretKey key;
    const char* error;
  } cases[] = {
      {"empty value", {}, "kv:name", key_, "bozuk kayıt"},
      {"23 bytes", std::vector<std::uint8_t>(23), "kv:name", key_, "bozuk kayıt"},
      {"24 bytes: nonce only", std::vector<std::uint8_t>(24), "kv:name", key_, "yerel kayıt çözülemedi"},
      {"39 bytes: tag cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 39), "kv:name", key_,
       "yerel kayıt çözülemedi"},
      {"associated data of another key", good, "kv:about", key_, "yerel kayıt çözülemedi"},
      {"one bit altered", flipped, "kv:name", key_, "yerel kayıt çözülemedi"},
      {"another profile's key", good, "kv:name", derive_subkey(counting_key(7), SUBKEY_DATA),
       "yerel kayıt çözülemedi"},
  };
  for (const auto& c : cases) {
    auto opened = open_record(c.key, c.ad, c.sealed);
    ASSERT_FALSE(opened) << c.what;
    EXPECT_EQ(opened.error().text(), c.error) << c.what;
  }
}

}  // namespace
}  // namespace lumbrio::store::sealing_test
