// Reading public key texts and the strict signature check.
#include "e2ee/public_keys.h"

#include "e2ee/account.h"
#include "e2ee/base64.h"

#include <gtest/gtest.h>

#include <array>

namespace lumbrio::e2ee {
namespace {

std::string encode(std::array<std::uint8_t, 32> bytes) { return base64_encode(bytes); }

TEST(ParseCurve25519KeyTest, AcceptsUnpaddedAndPaddedAndRefusesTheRest) {
  std::array<std::uint8_t, 32> bytes{};
  // The largest value is 31 * 7 + 1 = 218, so the cast loses nothing and all bytes differ.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  const auto text = encode(bytes);
  ASSERT_EQ(text.size(), 43u);

  for (const auto& good : {text, text + "="}) {
    auto key = parse_curve25519_key(good);
    ASSERT_TRUE(key) << good;
    EXPECT_EQ(key->bytes, bytes);
    // Whichever spelling came in, the unpadded one comes out, so two texts of the same key can be
    // compared through base64().
    EXPECT_EQ(key->base64(), text);
  }

  auto slashes = bytes;
  slashes[0] = 0xFF;
  slashes[1] = 0xF0;  // the text starts with "//"
  // Two bytes replace two slashes, so the text keeps its 43 characters and gets past the length
  // check to the decoder.
  const std::string high_bytes = "\xc3\xa9" + encode(slashes).substr(2);

  auto stray_bits = text;
  // 43 characters carry 258 bits, two more than the key. The last byte, 218, ends in 1010, so the
  // last character is 'o' for 101000; 'p' stands for 101001 and sets a spare bit.
  stray_bits.back() = static_cast<char>(stray_bits.back() + 1);  // low bits past the 256th set
  struct Case {
    const char* what;
    std::string text;
    const char* detail;
  };
  // The length of the text is judged first, then the decoding, then the number of bytes. Only the
  // last case gets to the third step: 44 characters without padding are 264 bits, or 33 bytes.
  const Case cases[] = {
      {"42 characters", text.substr(0, 42), "uzunluk 42 (43 ya da 44 karakter olmalı)"},
      {"45 characters", text + "==", "uzunluk 45 (43 ya da 44 karakter olmalı)"},
      {"outside the alphabet", "*" + text.substr(1), "base64 çözülemedi"},
      {"unused bits set", stray_bits, "base64 çözülemedi"},
      {"bytes above 0x7F are no spelling of \"/\"", high_bytes, "base64 çözülemedi"},
      {"44 characters decoding to 33 bytes", text + "A", "çözülünce 33 bayt (32 olmalı)"},
  };
  for (const auto& c : cases) {
    auto key = parse_curve25519_key(c.text);
    ASSERT_FALSE(key) << c.what;
    EXPECT_EQ(key.error(), E2eeError::key(c.detail)) << c.what;
  }
}

TEST(CanonicalBase64Test, EveryReadableSpellingOfAKeyHasOneForm) {
  EXPECT_EQ(canonical_base64("AAEC//8"), "AAEC//8");
  EXPECT_EQ(canonical_base64("AAEC//8="), "AAEC//8");
  // The literal is split before the 8 because a hex escape takes every hex digit that follows, so
  // \xa98 would be read as one escape.
  EXPECT_FALSE(canonical_base64("AAEC\xc3\xa9" "8")) << "a high byte is no spelling of //";
  // Seven characters carry 42 bits for five bytes, leaving two spare bits: 8 is 111100 and leaves
  // them zero, 9 is 111101 and does not.
  EXPECT_FALSE(canonical_base64("AAEC//9")) << "unused bits set";
}

TEST(VerifySignatureTest, OnlyAGoodSignatureByAReadableKeyPasses) {
  const auto account = Account::create();
  const std::string message = "imzalı metin";
  const auto signature = account.sign(message);
  ASSERT_TRUE(verify_signature(account.signing_key(), message, signature));
  EXPECT_TRUE(verify_signature(account.signing_key() + "=", message, signature + "=="));

  auto sig_bytes = *base64_decode(signature);
  // S fills the second half of an Ed25519 signature in little-endian order, so byte 63 is its
  // highest. The group order is only a little over 2^252, and the bits set here start at 2^252 and
  // go up to 2^255.
  sig_bytes[63] |= 0xF0;  // S far above the group order
  const auto non_canonical = base64_encode(sig_bytes);

  // The bytes not listed are zero, so read as little-endian y coordinates the two arrays are 1 and
  // 2.
  std::array<std::uint8_t, 32> identity{1};  // the neutral point: on the curve, small order
  std::array<std::uint8_t, 32> off_curve{2};

  struct Case {
    const char* what;
    std::string key;
    std::string message;
    std::string signature;
    E2eeError::Kind expected;
  };
  // Kind::Key is for a key text that gives no usable curve point. A signature that cannot even be
  // decoded counts as BadSignature, just like one that does not match, and so does a key that is a
  // valid point of small order.
  const Case cases[] = {
      {"another message", account.signing_key(), "başka metin", signature, E2eeError::Kind::BadSignature},
      {"signature cut short", account.signing_key(), message, signature.substr(0, 85), E2eeError::Kind::BadSignature},
      {"signature not base64", account.signing_key(), message, std::string(86, '*'), E2eeError::Kind::BadSignature},
      {"non-canonical S", account.signing_key(), message, non_canonical, E2eeError::Kind::BadSignature},
      {"small-order key", encode(identity), message, signature, E2eeError::Kind::BadSignature},
      {"key off the curve", encode(off_curve), message, signature, E2eeError::Kind::Key},
      {"key of wrong length", account.signing_key().substr(1), message, signature, E2eeError::Kind::Key},
  };
  for (const auto& c : cases) {
    auto result = verify_signature(c.key, c.message, c.signature);
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error().kind(), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace lumbrio::e2ee
