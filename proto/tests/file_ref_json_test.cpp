/*
 * Pins the JSON form of file references and of the sticker packs that contain them. Values are
 * written and read back against exact texts, then tables of altered documents check defaults,
 * nulls, number ranges and error messages on the text and buffered paths. The expected texts are
 * built from one shared string of required members, which has to stay in step with the value made
 * by bare().
 */
#include "proto/file_ref_json.h"
#include "proto/sticker_pack.h"

#include "proto/tests/record_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumbrio::proto::file_ref_json_test {
namespace {

using testing::expect_reads;
using testing::expect_round_trip;
using testing::PHOTO_REF_JSON;
using testing::photo_ref;
using testing::ReadCase;
using testing::reread;

// The rows below run once straight from text and once from a buffered object, and must give the
// same outcome on both.
constexpr auto STORED_AND_PAYLOAD = {json::Path::Text, json::Path::Buffered};

// Has no braces, so a test can append members before closing the object. The keys stand in the
// order the writer uses, since the text is also compared with output.
const std::string REQUIRED = R"("blob":"","key":"k","nonce":"n","sha256":"h","size":0,"name":"a","mime":"m")";

// The value that REQUIRED describes. blob and size are left at their defaults, which are written
// as "" and 0, so a change here needs the same change in that string.
FileRef bare() {
  FileRef f;
  f.key = "k";
  f.nonce = "n";
  f.sha256 = "h";
  f.name = "a";
  f.mime = "m";
  return f;
}

TEST(FileRef, WritesFlagsOnlyWhenSetAndOptionalsOnlyWhenPresent) {
  FileRef voice = bare();
  voice.mime = "audio/ogg";
  voice.voice = true;
  voice.duration_ms = 4200;
  voice.waveform = "AAEC";
  // duration_ms 0 and an empty waveform are set on purpose: an optional is written when it holds a
  // value, even a zero or empty one. A writer that tested the value itself would drop both.
  FileRef full = photo_ref();
  full.voice = true;
  full.duration_ms = 0;
  full.waveform = "";
  full.sticker = true;
  // Kept as a string so the last row can cut off the closing brace and append the remaining
  // members.
  const std::string photo(PHOTO_REF_JSON);
  const struct {
    const char* what;
    FileRef value;
    std::string text;
  } rows[] = {
      {"the seven required keys alone, empty blob included", bare(), "{" + REQUIRED + "}"},
      {"voice message",
       voice, R"({"blob":"","key":"k","nonce":"n","sha256":"h","size":0,"name":"a","mime":"audio/ogg",)"
              R"("voice":true,"duration_ms":4200,"waveform":"AAEC"})"},
      {"picture", photo_ref(), photo},
      {"every field", full,
       photo.substr(0, photo.size() - 1) + R"(,"voice":true,"duration_ms":0,"waveform":"","sticker":true})"},
  };
  for (const auto& r : rows) expect_round_trip(r.value, r.text, r.what);
}

TEST(FileRef, ReadsDefaultsNullsAndRanges) {
  // Null empties an optional but is refused for a flag, although a flag may be missing.
  // 18446744073709551615 is the largest u64 and must come back digit for digit, which a detour
  // through a double would not manage. 4294967296 is one more than a u32 holds. 5.0 is refused
  // although it is a whole number, because it is written as a fraction. With both blob and mime
  // missing, the error names blob, the first in field order.
  const ReadCase cases[] = {
      {"voice false is not written back", "{" + REQUIRED + R"(,"voice":false,"sticker":false})", "{" + REQUIRED + "}"},
      {"optionals given null", "{" + REQUIRED + R"(,"thumb":null,"width":null,"height":null,"duration_ms":null,)"
                                                R"("waveform":null})",
       "{" + REQUIRED + "}"},
      {"voice null", "{" + REQUIRED + R"(,"voice":null})", "invalid type: null, expected a boolean"},
      {"size null", R"({"size":null,"blob":"","key":"k","nonce":"n","sha256":"h","name":"a","mime":"m"})",
       "invalid type: null, expected u64"},
      {"largest size", R"({"size":18446744073709551615,"blob":"","key":"k","nonce":"n","sha256":"h","name":"a",)"
                       R"("mime":"m"})",
       R"({"blob":"","key":"k","nonce":"n","sha256":"h","size":18446744073709551615,"name":"a","mime":"m"})"},
      {"negative size", R"({"size":-1,"blob":"","key":"k","nonce":"n","sha256":"h","name":"a","mime":"m"})",
       "invalid value: integer `-1`, expected u64"},
      {"fractional size", R"({"size":1.5,"blob":"","key":"k","nonce":"n","sha256":"h","name":"a","mime":"m"})",
       "invalid type: floating point `1.5`, expected u64"},
      {"width beyond u32", "{" + REQUIRED + R"(,"width":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {"width 0 without height", "{" + REQUIRED + R"(,"width":0})", "{" + REQUIRED + R"(,"width":0})"},
      {"integral fraction for duration", "{" + REQUIRED + R"(,"duration_ms":5.0})",
       "invalid type: floating point `5.0`, expected u32"},
      {"without mime", R"({"blob":"","key":"k","nonce":"n","sha256":"h","size":0,"name":"a"})",
       "missing field `mime`"},
      {"without blob and mime names blob", R"({"key":"k","nonce":"n","sha256":"h","size":0,"name":"a"})",
       "missing field `blob`"},
      {"unknown key is dropped", "{" + REQUIRED + R"(,"caption":"c"})", "{" + REQUIRED + "}"},
      {"repeated key", "{" + REQUIRED + R"(,"name":"b"})", "duplicate field `name`"},
  };
  for (const auto& c : cases) expect_reads<FileRef>(c, STORED_AND_PAYLOAD);
}

TEST(StickerPackRef, KeepsItemsInOrderAndFailsAsAWhole) {
  FileRef second = bare();
  second.name = "b";
  second.sticker = true;
  // The two items differ in name and sticker flag, so swapped items would show up in the text.
  expect_round_trip(StickerPackRef{"p", "Kediler", {bare(), second}},
                    R"({"id":"p","name":"Kediler","items":[{)" + REQUIRED + R"(},{"blob":"","key":"k","nonce":"n",)"
                        R"("sha256":"h","size":0,"name":"b","mime":"m","sticker":true}]})",
                    "two stickers");
  // An empty pack still writes "items":[], and the key is required on reading, so leaving it out
  // would make the pack unreadable.
  expect_round_trip(StickerPackRef{"p", "n", {}}, R"({"id":"p","name":"n","items":[]})", "no stickers");

  // One bad item fails the whole pack: the first sticker in the last row is complete, yet the
  // result is the error of the second. The message names the missing field but not the item's
  // position.
  const ReadCase cases[] = {
      {"without items", R"({"id":"p","name":"n"})", "missing field `items`"},
      {"items null", R"({"id":"p","name":"n","items":null})", "invalid type: null, expected a sequence"},
      {"second item without digest",
       R"({"id":"p","name":"n","items":[{)" + REQUIRED + R"(},{"blob":"","key":"k","nonce":"n","size":0,"name":"a",)"
           R"("mime":"m"}]})",
       "missing field `sha256`"},
  };
  for (const auto& c : cases) expect_reads<StickerPackRef>(c, STORED_AND_PAYLOAD);
}

TEST(FileRef, ReadsAStoredListInOrder) {
  auto list = json::from_json<std::vector<FileRef>>("[" + std::string(PHOTO_REF_JSON) + ",{" + REQUIRED + "}]");
  // The list is dereferenced next, so a failed read has to end the test here.
  ASSERT_TRUE(list) << list.error().text();
  EXPECT_EQ(*list, (std::vector<FileRef>{photo_ref(), bare()}));
  // Read from text, the error carries a position. REQUIRED is 75 characters long, so "[{" and it
  // fill columns 1 to 77, "},{" takes 78 to 80, and column 81 is the brace closing the empty
  // object, where the missing field is noticed.
  EXPECT_EQ(reread<std::vector<FileRef>>("[{" + REQUIRED + "},{}]"), "missing field `blob` at line 1 column 81");
}

}  // namespace
}  // namespace lumbrio::proto::file_ref_json_test
