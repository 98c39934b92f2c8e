// Sealing and opening the account box: its layout, its size limit and every
// way a box fails to open.
#include "apps/desktop/park/sealed_box.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

namespace lumbrio::park {
namespace {

// Fills all 64 bytes alike; the cipher reads only the first 32 of them.
SecretBytes test_key(std::uint8_t fill) {
  SecretBytes key(64);
  std::fill(key.span().begin(), key.span().end(), fill);
  return key;
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

const std::string BUNDLE = R"({"v":1,"user_id":"u"})";

TEST(SealedBox, OpensWithItsKeyAndFreshNonces) {
  const auto key = test_key(7);
  const auto box = seal_box(key, bytes_of(BUNDLE));
  // The nonce, the 21 bytes of text and the tag add up to 24 + 21 + 16 = 61.
  EXPECT_EQ(box.size(), 24 + BUNDLE.size() + 16);
  auto opened = open_box(key, box);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->view(), BUNDLE);
  EXPECT_NE(seal_box(key, bytes_of(BUNDLE)), box) << "every box gets its own nonce";

  // Only the cipher half of the key seals.
  auto other_proof = test_key(7);
  // Index 40 lies in the second half, bytes 32 to 63, so the cipher key is unchanged and the box
  // still opens.
  other_proof.data()[40] ^= 1;
  EXPECT_TRUE(open_box(other_proof, box));
}

TEST(SealedBox, FailsToOpenWhenAnythingDiffers) {
  const auto key = test_key(7);
  const auto box = seal_box(key, bytes_of(BUNDLE));
  const std::string not_opened = "hesap kutusu açılamadı (şifre yanlış ya da kutu bozuk)";
  struct Row {
    const char* proves;
    std::size_t flipped;
  };
  // One offset for each region of the 61-byte box: 3 is inside the nonce, 26 is the third
  // ciphertext byte and 60 is the last tag byte.
  const Row rows[] = {
      {"a nonce byte", 3},
      {"a ciphertext byte", 24 + 2},
      {"a tag byte", box.size() - 1},
  };
  for (const auto& row : rows) {
    auto changed = box;
    changed[row.flipped] ^= 0x80;
    auto opened = open_box(key, changed);
    ASSERT_FALSE(opened) << row.proves;
    EXPECT_EQ(opened.error().text(), not_opened) << row.proves;
  }

  auto wrong_key = test_key(8);
  EXPECT_EQ(open_box(wrong_key, box).error().text(), not_opened) << "another password";

  // The same text sealed with other associated data.
  std::vector<std::uint8_t> other(box.size());
  // Reusing the nonce, key and text leaves the associated data as the only difference, so a
  // failure can come from nothing else.
  std::copy_n(box.begin(), 24, other.begin());
  const std::string ad = "lumbrio-park-v2";
  crypto_aead_xchacha20poly1305_ietf_encrypt(other.data() + 24, nullptr, bytes_of(BUNDLE).data(), BUNDLE.size(),
                                             bytes_of(ad).data(), ad.size(), nullptr, other.data(), key.data());
  EXPECT_EQ(open_box(key, other).error().text(), not_opened) << "other associated data";

  // 24 bytes hold a whole nonce and get the same text as a failed authentication; 23 bytes or none
  // are too short for a nonce and get the damaged-box text instead.
  EXPECT_EQ(open_box(key, std::vector<std::uint8_t>(24)).error().text(), not_opened) << "a nonce alone";
  EXPECT_EQ(open_box(key, std::vector<std::uint8_t>(23)).error().text(), "hesap kutusu bozuk");
  EXPECT_EQ(open_box(key, {}).error().text(), "hesap kutusu bozuk");
}

TEST(SealedBox, SizeLimitIncludesNonceAndTag) {
  // The limit is 100 * 1024 * 1024 bytes and is itself allowed. With 40 bytes taken by nonce and
  // tag, the longest text that fits is 104,857,560 bytes.
  EXPECT_TRUE(check_box_size(104'857'600));
  auto over = check_box_size(104'857'601);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text(), "hesap kutusu çok büyük");
}

}  // namespace
}  // namespace lumbrio::park
