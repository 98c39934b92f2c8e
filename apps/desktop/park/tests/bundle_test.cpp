// The bundle's text: the written form, the reader's tolerance and refusals,
// and the form a login leaves for the store's installer.
#include "apps/desktop/park/bundle.h"

#include "apps/desktop/store/bundle.h"

#include <gtest/gtest.h>

namespace lumbrio::park {
namespace {

// Two files, so that the order of the list is tested too, and values short enough to spell out the
// whole text below.
Bundle sample() {
  return Bundle{1, "u-1", "d-1", "S0VZ", "REI=", {{"avatar-me.bin", "QQ=="}, {"0123.bin", "Qg=="}}};
}

// Compares the exact text: no spaces, keys in a fixed order, each file as a pair of name and data
// rather than an object. The same text is then read back field by field.
TEST(Bundle, WrittenCompactlyInItsKeyOrder) {
  const auto text = write_bundle(sample());
  EXPECT_EQ(text.view(),
            R"({"v":1,"user_id":"u-1","device_id":"d-1","db_key":"S0VZ","db":"REI=",)"
            R"("files":[["avatar-me.bin","QQ=="],["0123.bin","Qg=="]]})");
  auto back = read_bundle(text.view());
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(back->user_id, "u-1");
  EXPECT_EQ(back->device_id, "d-1");
  EXPECT_EQ(back->db_key, "S0VZ");
  EXPECT_EQ(back->db, "REI=");
  ASSERT_EQ(back->files.size(), 2u);
  EXPECT_EQ(back->files[1].name, "0123.bin");
  EXPECT_EQ(back->files[1].data, "Qg==");
}

// All these texts must be read without an error. The values differ from field to field, so a value
// that landed in the wrong field could be told apart, though only the version, the number of files
// and the user id are compared.
TEST(Bundle, ReaderTakesOtherOrdersAndForms) {
  struct Row {
    const char* proves;
    const char* text;
    std::uint32_t v;
    std::size_t files;
  };
  const Row rows[] = {
      {"an unknown key such as server_url is skipped",
       R"({"server_url":"wss://x","v":1,"user_id":"u","device_id":"d","db_key":"k","db":"b","files":[]})", 1, 0},
      {"no files means none", R"({"v":1,"user_id":"u","device_id":"d","db_key":"k","db":"b"})", 1, 0},
      {"the version is not compared", R"({"v":2,"user_id":"u","device_id":"d","db_key":"k","db":"b"})", 2, 0},
      {"keys in another order", R"({"db":"b","files":[["n","d"]],"db_key":"k","device_id":"d","user_id":"u","v":1})",
       1, 1},
      {"the array form", R"([1,"u","d","k","b",[["n","d"]]])", 1, 1},
      {"the array form without files", R"([1,"u","d","k","b"])", 1, 0},
  };
  for (const auto& row : rows) {
    auto bundle = read_bundle(row.text);
    ASSERT_TRUE(bundle) << row.proves << ": " << bundle.error().text();
    EXPECT_EQ(bundle->v, row.v) << row.proves;
    EXPECT_EQ(bundle->files.size(), row.files) << row.proves;
    // The user id stands first in some rows, behind other keys in others and at a bare position in
    // the array form, so this shows that it is found by name or by place as the form demands.
    EXPECT_EQ(bundle->user_id, "u") << row.proves;
  }
}

// Each row breaks one rule of the reader, and the error names the field or the kind of fault. Only
// the beginning of the text is compared, which leaves the rest of the message free.
TEST(Bundle, ReaderRefusals) {
  struct Row {
    const char* proves;
    const char* text;
    const char* error_starts;
  };
  // The second row lacks user_id, device_id and db_key at once, and the error must name user_id,
  // the first in the written order. The version 4294967296 is 2 to the power 32, one more than a
  // 32-bit unsigned field can hold.
  const Row rows[] = {
      {"no db", R"({"v":1,"user_id":"u","device_id":"d","db_key":"k"})", "missing field `db`"},
      {"the first missing one in order is named", R"({"v":1,"db":"b"})", "missing field `user_id`"},
      {"no key", R"({"v":1,"user_id":"u","device_id":"d","db":"b"})", "missing field `db_key`"},
      {"a key given twice", R"({"v":1,"user_id":"u","user_id":"w","device_id":"d","db_key":"k","db":"b"})",
       "duplicate field `user_id`"},
      {"a file that is no pair", R"({"v":1,"user_id":"u","device_id":"d","db_key":"k","db":"b","files":[["n"]]})",
       "invalid length 1"},
      {"a version beyond 32 bits", R"({"v":4294967296,"user_id":"u","device_id":"d","db_key":"k","db":"b"})",
       "invalid value"},
      {"not JSON", "{", ""},
  };
  for (const auto& row : rows) {
    auto bundle = read_bundle(row.text);
    ASSERT_FALSE(bundle) << row.proves;
    EXPECT_TRUE(bundle.error().text().starts_with(row.error_starts)) << row.proves << ": " << bundle.error().text();
  }
}

// A login leaves the bundle on disk without its master key. Two readers with the same name meet
// here: the park reader demands the key, the store's reader, which installs at the next start,
// accepts its absence.
TEST(Bundle, WithoutItsKeyTheInstallerStillReadsIt) {
  auto bundle = sample();
  // An emptied db_key makes write_bundle leave the key out altogether instead of writing it with
  // an empty value.
  bundle.db_key.clear();
  const auto text = write_bundle(bundle);
  EXPECT_EQ(text.view().find("db_key"), std::string_view::npos);
  EXPECT_FALSE(read_bundle(text.view())) << "a box always carries its key";

  // The store's reader takes the bytes, not a string view, and its db_key can be absent; the other
  // fields must come through unchanged.
  auto installed = store::read_bundle(text.span());
  ASSERT_TRUE(installed) << installed.error().text();
  EXPECT_EQ(installed->user_id, "u-1");
  EXPECT_FALSE(installed->db_key);
  EXPECT_EQ(installed->db, "REI=");
  ASSERT_EQ(installed->files.size(), 2u);
  EXPECT_EQ(installed->files[0].name, "avatar-me.bin");
}

}  // namespace
}  // namespace lumbrio::park
