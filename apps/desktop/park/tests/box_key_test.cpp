// The password key: its length rule, its sensitivity to every input, and the
// two values derived from its proof half.
#include "apps/desktop/park/box_key.h"

#include "apps/desktop/store/base64.h"
#include "base/hex.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <vector>

namespace lumbrio::park {
namespace {

// Argon2's smallest work: tests need the rules, not the cost.
constexpr BoxKeyCost CHEAP{.memory_kib = 8, .passes = 1};
const std::vector<std::uint8_t> SALT(16, 0x5a);

// Derives a key with the cheap cost and copies it out of the secret buffer so that gtest can
// compare it. A failed derivation is reported here and gives an empty vector, so the calling test
// goes on.
std::vector<std::uint8_t> key_bytes(std::string_view password, const std::vector<std::uint8_t>& salt = SALT) {
  auto key = derive_box_key(password, salt, CHEAP);
  EXPECT_TRUE(key) << (key ? "" : key.error().text());
  if (!key) return {};
  return {key->span().begin(), key->span().end()};
}

// Each refused password must give the length rule's own text, not some other failure.
TEST(BoxKey, CountsCharactersNotBytes) {
  struct Row {
    const char* proves;
    std::string password;
    bool accepted;
  };
  // The first row is the telling one: "ş" takes two bytes in UTF-8, so seven of them are 14 bytes
  // and a byte count would accept them. The last row is three spaces and five letters, which reach
  // eight only if spaces are counted.
  const Row rows[] = {
      {"seven two-byte letters are seven characters", "şşşşşşş", false},
      {"eight ASCII letters are enough", "abcdefgh", true},
      {"seven ASCII letters are not", "abcdefg", false},
      {"spaces count as typed", "   abcde", true},
  };
  for (const auto& row : rows) {
    auto key = derive_box_key(row.password, SALT, CHEAP);
    EXPECT_EQ(key.has_value(), row.accepted) << row.proves;
    if (key) {
      EXPECT_EQ(key->size(), BOX_KEY_BYTES) << row.proves;
    } else {
      EXPECT_EQ(key.error().text(), "şifre en az 8 karakter olmalı") << row.proves;
    }
  }
}

TEST(BoxKey, SameInputsSameKeyAnyChangeAnother) {
  const auto base = key_bytes("doğru parola");
  EXPECT_EQ(key_bytes("doğru parola"), base);
  EXPECT_NE(key_bytes(" doğru parola "), base) << "no trimming";
  EXPECT_NE(key_bytes("doğru parola", std::vector<std::uint8_t>(16, 0x5b)), base) << "another salt";
  // Only the memory cost differs, 16 KiB against 8, so the cost has to be the same at logout and
  // login for a box to open.
  auto costlier = derive_box_key("doğru parola", SALT, {.memory_kib = 16, .passes = 1});
  ASSERT_TRUE(costlier);
  EXPECT_NE(std::vector<std::uint8_t>(costlier->span().begin(), costlier->span().end()), base);
}

TEST(BoxKey, ShortSaltIsAnArgonFailure) {
  // Argon2 asks for a salt of at least 8 bytes, and this one has seven. The password is long
  // enough, so the failure comes from the derivation and not from the length rule.
  auto key = derive_box_key("doğru parola", std::vector<std::uint8_t>(7, 1), CHEAP);
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().text(), "anahtar türetilemedi: Salt is too short");
}

TEST(BoxKey, VerifierAndProofComeFromTheSecondHalfOnly) {
  auto key = derive_box_key("doğru parola", SALT, CHEAP);
  ASSERT_TRUE(key);
  // The first 32 bytes are the half that seal_box encrypts with; the proof half starts after them.
  const auto proof_half = key->span().subspan(32);
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), proof_half.data(), proof_half.size());
  EXPECT_EQ(box_verifier(*key), to_hex(digest));
  // A SHA-256 digest of 32 bytes is 64 hex digits.
  EXPECT_EQ(box_verifier(*key).size(), 64u);

  const std::string proof = box_proof(*key);
  // 32 bytes in base64 are eleven groups of four characters, padding included, which makes 44.
  EXPECT_EQ(proof.size(), 44u);
  auto decoded = store::decode_base64(proof);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(std::equal(decoded->span().begin(), decoded->span().end(), proof_half.begin(), proof_half.end()));

  // Changing the cipher half changes neither.
  key->data()[0] ^= 1;
  EXPECT_EQ(box_proof(*key), proof);
}

}  // namespace
}  // namespace lumbrio::park
