// Published keys: their ids, lengths and signatures, checked with libsodium
// directly, and the rule that only accepted keys count as published.
#include "e2ee/one_time_keys.h"

#include "e2ee/base64.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <set>

namespace lumbrio::e2ee {
namespace {

// The id the text stands for, when it is eight bytes of base64.
std::optional<std::uint64_t> decode_id(std::string_view text) {
  // Text that does not decode and text of another length both give nullopt, so the loop below
  // folds exactly eight bytes and shifts nothing out of the 64-bit result.
  const auto bytes = base64_decode(text);
  if (!bytes || bytes->size() != 8) return std::nullopt;
  std::uint64_t id = 0;
  // The first byte ends up in the highest bits: the bytes 01 02 give 0x01 and then 0x0102.
  for (const auto b : *bytes) id = id << 8 | b;
  return id;
}

// Checked independently of our own verifier.
bool signed_by(const std::string& signing_key, const SignedOneTimeKey& key) {
  const auto public_key = base64_decode(signing_key);
  const auto signature = base64_decode(key.signature);
  // Rebuilt from the id as published, so for a fallback key the "fb_" prefix is part of what the
  // signature covers.
  const auto text = otk_signed_text(key.key_id, key.key);
  // libsodium takes bare pointers and reads 32 key bytes and 64 signature bytes whatever the
  // buffers hold, so presence and size must be tested first; the && chain stops before the call
  // otherwise.
  return public_key && signature && public_key->size() == 32 && signature->size() == 64 &&
         crypto_sign_verify_detached(signature->data(), reinterpret_cast<const unsigned char*>(text.data()),
                                     text.size(), public_key->data()) == 0;
}

void expect_well_formed(const std::string& signing_key, const SignedOneTimeKey& key, bool fallback) {
  std::string_view id = key.key_id;
  if (fallback) {
    // The assertion must come before remove_prefix, which is undefined on a view shorter than
    // three characters. It leaves this helper only; the calling test goes on.
    ASSERT_EQ(id.substr(0, 3), "fb_");
    id.remove_prefix(3);
  }
  // The lengths are those of unpadded base64, four characters for three bytes, rounded up: 8 bytes
  // take 11, a 32-byte key 43 and a 64-byte signature 86.
  EXPECT_EQ(id.size(), 11u);
  EXPECT_TRUE(decode_id(id));
  EXPECT_EQ(key.key.size(), 43u);
  EXPECT_EQ(key.signature.size(), 86u);
  EXPECT_TRUE(signed_by(signing_key, key)) << key.key_id;
}

TEST(OneTimeKeyIdTest, EightBytesMostSignificantFirst) {
  EXPECT_EQ(one_time_key_id(0), "AAAAAAAAAAA");
  // Ten characters hold 60 bits; the eleventh holds the last four and two zero bits. For id 1 that
  // is 000100, or 4, which base64 spells E.
  EXPECT_EQ(one_time_key_id(1), "AAAAAAAAAAE");
  EXPECT_EQ(one_time_key_id(0x0102030405060708), "AQIDBAUGBwg");
  EXPECT_EQ(decode_id(one_time_key_id(UINT64_MAX)), UINT64_MAX);
}

TEST(OneTimeKeyIdTest, SignedTextIsLabelIdAndKeyOnLines) {
  const std::string key(43, 'k');
  const auto text = otk_signed_text(one_time_key_id(1), key);
  EXPECT_EQ(text, "kelvarossa-otk-v1\nAAAAAAAAAAE\n" + key);
  // 17 characters of label, 11 of id, 43 of key and two newlines make 73; "fb_" adds three.
  EXPECT_EQ(text.size(), 73u);
  EXPECT_EQ(otk_signed_text("fb_" + one_time_key_id(1), key).size(), 76u);
}

std::set<std::string> key_ids(const KeyBatch& batch) {
  std::set<std::string> ids;
  // The set drops duplicates, so its size equals the number of keys only if all ids differ.
  for (const auto& key : batch.keys) ids.insert(key.key_id);
  return ids;
}

class GenerateKeysTest : public ::testing::Test {
 protected:
  Account account = Account::create();
};

TEST_F(GenerateKeysTest, RegistrationBatchHoldsFiftySignedKeysAndAFallbackKey) {
  const auto batch = generate_one_time_keys(account, 50, true);
  ASSERT_EQ(batch.keys.size(), 50u);
  for (const auto& key : batch.keys) expect_well_formed(account.signing_key(), key, false);
  EXPECT_EQ(key_ids(batch).size(), 50u);
  ASSERT_TRUE(batch.fallback_key);
  expect_well_formed(account.signing_key(), *batch.fallback_key, true);
}

TEST_F(GenerateKeysTest, OneCallMakesAtMostFiftyKeys) {
  EXPECT_EQ(generate_one_time_keys(account, 80, false).keys.size(), 50u);
}

TEST_F(GenerateKeysTest, KeysStayUnpublishedUntilMarkedAndAreOfferedAgain) {
  const auto first = generate_one_time_keys(account, 50, true);
  // The upload failed: the next top-up of 25 offers 25 of the same keys, no new ones and no more.
  const auto retry = generate_one_time_keys(account, 25, false);
  EXPECT_EQ(retry.keys.size(), 25u);
  for (const auto& id : key_ids(retry)) EXPECT_TRUE(key_ids(first).contains(id)) << id;
  // The retry did not ask for a fallback key, yet it gets the first one again because that is
  // still unpublished.
  EXPECT_EQ(retry.fallback_key, first.fallback_key);

  // Marking covers all 50 pending keys, also the 25 that the retry left out: none of them turns up
  // in the later top-up.
  account.mark_keys_published();
  EXPECT_TRUE(generate_one_time_keys(account, 0, false).empty());

  const auto top_up = generate_one_time_keys(account, 25, false);
  EXPECT_EQ(top_up.keys.size(), 25u);
  EXPECT_FALSE(top_up.fallback_key);
  for (const auto& id : key_ids(top_up)) EXPECT_FALSE(key_ids(first).contains(id)) << id;
}

TEST(TopUpCountTest, FillsThePoolBackToFiftyOnlyWhenItIsLow) {
  struct Case {
    std::uint32_t remaining;
    unsigned count;
  };
  // The step lies between 25 and 26: 25 left asks for 50 - 25 = 25, 26 left asks for nothing. The
  // cases above 50 would catch an unsigned subtraction that wraps round to a huge count.
  const Case cases[] = {{0, 50}, {24, 26}, {25, 25}, {26, 0}, {50, 0}, {51, 0}, {UINT32_MAX, 0}};
  for (const auto& c : cases) EXPECT_EQ(otk_top_up_count(c.remaining), c.count) << c.remaining;
}

}  // namespace
}  // namespace lumbrio::e2ee
