/*
 * Runs check_offer() over offers that break one rule or none and compares the text of the refusal.
 * Each case starts from a valid offer signed with a key pair made for the test, changes it and,
 * where the case asks, signs it again. That second signature tells a broken form from a broken
 * signature: without it a changed size or hash would no longer match what was signed. A second
 * test keeps the offer valid and varies the release key instead.
 */
#include "apps/desktop/update/offer_rules.h"

#include "apps/desktop/update/tests/update_fixture.h"
#include "apps/desktop/update/texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace lumbrio::update {
namespace {

using testing::ReleaseKey;

// The decoder's own text, which check_offer() passes on unchanged for a bad key as for a bad
// signature.
constexpr std::string_view BASE64_ERROR = "geçersiz base64 metni";

proto::UpdateMeta valid_offer(const ReleaseKey& key) {
  proto::UpdateMeta meta{.version = "0.14.0", .file = "Setup.exe", .size = 1024, .sha256 = std::string(64, 'a'),
                         .signature = {}, .notes = "notlar"};
  // Signed last, because the signature covers the version, sha256 and size set above.
  meta.signature = key.sign(meta);
  return meta;
}

TEST(CheckOffer, RulesInOrder) {
  const ReleaseKey key;
  struct Case {
    const char* what;
    std::function<void(proto::UpdateMeta&)> change;
    bool resign;  // signed again after the change
    std::string error;  // empty: accepted
  };
  // The size limit itself is allowed: 200 * 1024 * 1024 = 209,715,200 passes and one more fails.
  // File names are changed without signing again, as the signature does not cover them.
  const Case cases[] = {
      {"a valid offer", [](proto::UpdateMeta&) {}, false, ""},
      {"sha256 of 63 characters", [](auto& m) { m.sha256.pop_back(); }, true, std::string(texts::BAD_INFO)},
      {"size 0", [](auto& m) { m.size = 0; }, true, std::string(texts::BAD_INFO)},
      {"size one past 200 MiB", [](auto& m) { m.size = 209'715'201; }, true, std::string(texts::BAD_INFO)},
      {"size of 200 MiB", [](auto& m) { m.size = 209'715'200; }, true, ""},
      {"capital sha256 signed that way", [](auto& m) { m.sha256 = std::string(64, 'A'); }, true, ""},
      {"capital extension", [](auto& m) { m.file = "Setup.EXE"; }, false, ""},
      {"one-letter name", [](auto& m) { m.file = "a.exe"; }, false, ""},
      {"another kind of installer", [](auto& m) { m.file = "kur.msi"; }, false, std::string(texts::BAD_FILE_NAME)},
      {"the extension alone", [](auto& m) { m.file = ".exe"; }, false, std::string(texts::BAD_FILE_NAME)},
      {"a space", [](auto& m) { m.file = "Lumbrio Setup.exe"; }, false, std::string(texts::BAD_FILE_NAME)},
      {"a path", [](auto& m) { m.file = "../Setup.exe"; }, false, std::string(texts::BAD_FILE_NAME)},
      {"a Windows path", [](auto& m) { m.file = "x\\Setup.exe"; }, false, std::string(texts::BAD_FILE_NAME)},
      {"signature not base64", [](auto& m) { m.signature = "imza!"; }, false, std::string(BASE64_ERROR)},
      {"signature of 63 bytes", [](auto& m) { m.signature = testing::base64(std::vector<std::uint8_t>(63, 1)); },
       false, std::string(texts::BAD_SIGNATURE_FORM)},
      {"version changed after signing", [](auto& m) { m.version = "0.14.1"; }, false,
       std::string(texts::BAD_SIGNATURE)},
      {"sha256 changed after signing", [](auto& m) { m.sha256 = std::string(64, 'b'); }, false,
       std::string(texts::BAD_SIGNATURE)},
      {"size changed after signing", [](auto& m) { m.size = 1025; }, false, std::string(texts::BAD_SIGNATURE)},
      {"notes and file name are not signed", [](auto& m) {
         m.notes = "başka";
         m.file = "Other.exe";
       }, false, ""},
  };
  for (const auto& c : cases) {
    proto::UpdateMeta meta = valid_offer(key);
    // The change comes first; signing before it would leave the signature over the old values.
    c.change(meta);
    if (c.resign) meta.signature = key.sign(meta);
    auto checked = check_offer(meta, key.public_key());
    if (c.error.empty()) {
      // gtest evaluates the streamed text only on failure, so error() is not asked of an accepted
      // offer.
      EXPECT_TRUE(checked) << c.what << ": " << checked.error().text();
    } else {
      ASSERT_FALSE(checked) << c.what;
      EXPECT_EQ(checked.error().text(), c.error) << c.what;
    }
  }
}

TEST(CheckOffer, ReleaseKeyMustBe32BytesOfTheSigner) {
  const ReleaseKey key;
  const ReleaseKey other;
  const proto::UpdateMeta meta = valid_offer(key);
  // The first three keys each get one step further: one does not decode, one has 31 bytes, one is
  // whole but not the signer's.
  EXPECT_EQ(check_offer(meta, "kısa!").error().text(), BASE64_ERROR);
  EXPECT_EQ(check_offer(meta, testing::base64(std::vector<std::uint8_t>(31, 1))).error().text(), texts::BAD_KEY);
  EXPECT_EQ(check_offer(meta, other.public_key()).error().text(), texts::BAD_SIGNATURE);
  EXPECT_EQ(check_offer(meta, testing::base64(std::vector<std::uint8_t>(32, 0))).error().text(), texts::BAD_SIGNATURE)
      << "a key of small order verifies nothing";
}

}  // namespace
}  // namespace lumbrio::update
