// The master key in the credential store: created only on a positive "not
// found", never replaced when damaged or unreadable.
#include "apps/desktop/store/base64.h"
#include "apps/desktop/store/master_key.h"
#include "apps/desktop/store/memory_credential_store.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lumbrio::store {
namespace {

// Checks that base64 decoding takes canonical text only and that load_or_create_db_key gives back
// a stored 32-byte key or an error, but leaves a bad entry as it was. An in-memory credential
// store plays the keyring: tests plant an entry or set faults, load the key for "ali", then look
// at the entry again. That entry is filed under CREDENTIAL_SERVICE and this user name, so both
// must match what the loader uses.
const std::string USER = "db-key-ali";

// For 31, 32 and 33 bytes the text is 44 characters long each time, so a wrong key size shows only
// after decoding, not from the text's length.
std::string b64_of_size(std::size_t n) {
  std::vector<std::uint8_t> bytes(n, 0x5a);
  return std::string(encode_base64(bytes).view());
}

TEST(Base64, DecodesOnlyCanonicalPaddedText) {
  const std::vector<std::uint8_t> bytes = {0, 1, 2, 3, 0xff};
  const auto text = encode_base64(bytes);
  // The last group holds two bytes, 03 ff, hence three characters and one "=". The "8" carries
  // four data bits and two zero bits; "9" in the same place would set a spare bit, which is why
  // that variant must be refused below.
  EXPECT_EQ(text.view(), "AAECA/8=");
  auto back = decode_base64(text.view());
  ASSERT_TRUE(back);
  EXPECT_EQ(std::vector<std::uint8_t>(back->span().begin(), back->span().end()), bytes);

  // Read as "AAEC//8=" by a decoder that takes every byte above 0x7F for "/".
  for (const char* bad : {"AAECA/8", "AAECA/9=", "AAEC-_8=", "AAECA/8= ", "A", "AAEC\xc3\xa9" "8=", "AAEC\x80/8="}) {
    auto decoded = decode_base64(bad);
    ASSERT_FALSE(decoded) << bad;
    EXPECT_EQ(decoded.error().text(), "geçersiz base64 metni") << bad;
  }
}

TEST(MasterKey, FirstLoadCreatesAndStoresTheKeyThenReturnsIt) {
  MemoryCredentialStore credentials;
  auto first = load_or_create_db_key(credentials, "ali");
  ASSERT_TRUE(first) << first.error().text();
  const auto stored = credentials.secret(CREDENTIAL_SERVICE, USER);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->size(), 44u);
  EXPECT_EQ(stored->back(), '=');

  auto second = load_or_create_db_key(credentials, "ali");
  ASSERT_TRUE(second);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(credentials.secret(CREDENTIAL_SERVICE, USER), stored);
}

TEST(MasterKey, ReadsAnExistingKey) {
  MemoryCredentialStore credentials;
  credentials.put(CREDENTIAL_SERVICE, USER, "AAUIAtANDqtOTPzRFC1OWrPPAwXKESOQNOeeKrhjHt1=");
  auto key = load_or_create_db_key(credentials, "ali");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->data()[0], 0);
  EXPECT_EQ(key->data()[31], 31);
}

TEST(MasterKey, FailuresNeverReplaceTheEntry) {
  const struct {
    const char* what;
    std::optional<std::string> stored;
    MemoryCredentialStore::Faults faults;
    std::string error;
  } cases[] = {
      {"31 bytes", b64_of_size(31), {}, "bozuk anahtar"},
      {"33 bytes", b64_of_size(33), {}, "bozuk anahtar"},
      {"not base64", "bu bir anahtar değil", {}, "geçersiz base64 metni"},
      {"no entry to be had", std::nullopt, {.no_entry = true}, "anahtarlık açılamadı"},
      {"keyring locked", b64_of_size(32), {.read = "collection is locked"},
       "anahtarlık hatası: collection is locked"},
      {"locked and empty: no new key", std::nullopt, {.read = "no session bus"}, "anahtarlık hatası: no session bus"},
      {"new key cannot be stored", std::nullopt, {.write = "read-only"}, "anahtar kaydedilemedi"},
  };
  for (const auto& c : cases) {
    MemoryCredentialStore credentials;
    // A case without a stored text starts with an empty keyring, so the loader is on its way to
    // creating a key when the fault strikes.
    if (c.stored) credentials.put(CREDENTIAL_SERVICE, USER, *c.stored);
    credentials.set_faults(c.faults);
    auto key = load_or_create_db_key(credentials, "ali");
    ASSERT_FALSE(key) << c.what;
    EXPECT_EQ(key.error().text(), c.error) << c.what;
    // The faults are lifted so that the entry can be read back as it really is. For the cases that
    // began empty, the comparison proves that no key was left behind.
    credentials.set_faults({});
    EXPECT_EQ(credentials.secret(CREDENTIAL_SERVICE, USER), c.stored) << c.what;
  }
}

}  // namespace
}  // namespace lumbrio::store
