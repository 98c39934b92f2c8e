// The accounts file: its exact bytes, and what a reader refuses.
#include "apps/desktop/accounts/saved_accounts.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace lumbrio::accounts {
namespace {

// Pins down the accounts file from both sides: the exact text that format_saved gives, the texts
// that parse_saved takes or refuses, and a real write and read in a temporary folder. No client or
// accounts state takes part.
TEST(SavedAccounts, IsWrittenByteForByte) {
  EXPECT_EQ(format_saved({{"default", "hesap-2"}, "hesap-2"}),
            "{\n  \"profiles\": [\n    \"default\",\n    \"hesap-2\"\n  ],\n  \"active\": \"hesap-2\"\n}");
  EXPECT_EQ(format_saved({{}, ""}), "{\n  \"profiles\": [],\n  \"active\": \"\"\n}");
}

TEST(SavedAccounts, ReadsOnlyAWholeFileWithBothKeys) {
  const struct {
    const char* proves;
    const char* text;
    bool valid;
  } rows[] = {
      {"what the writer writes reads back", "{\n  \"profiles\": [\"a\"],\n  \"active\": \"a\"\n}", true},
      {"other keys are ignored", R"({"profiles":["a"],"active":"a","x":1})", true},
      {"white space may follow", "{\"profiles\":[],\"active\":\"\"}\n\n", true},
      {"no active key", R"({"profiles":["a"]})", false},
      {"no profiles key", R"({"active":"a"})", false},
      {"text after the object", R"({"profiles":[],"active":""}x)", false},
      {"a second object after the first", R"({"profiles":[],"active":""}{})", false},
      {"a torn file", R"({"profiles":["a","b)", false},
      {"a name that is not text", R"({"profiles":[1],"active":"a"})", false},
      {"not UTF-8", "{\"profiles\":[\"\xff\"],\"active\":\"a\"}", false},
  };
  // Only acceptance is compared, not the parsed values; the row's description tells which case
  // failed.
  for (const auto& row : rows) EXPECT_EQ(parse_saved(row.text).has_value(), row.valid) << row.proves;
}

TEST(SavedAccounts, WriteReplacesTheFilePrivatelyAndLeavesNoTemporaryFile) {
  store::testing::TempDir root;
  // The old content is no valid accounts file, so reading the new value back shows that it was
  // replaced.
  std::ofstream(root.path() / ACCOUNTS_FILE) << "old";
  // The names are out of alphabetical order on purpose of the comparison: sorting them anywhere on
  // the way would fail it.
  const Saved saved{{"b", "a"}, "b"};
  ASSERT_TRUE(write_saved(root.path(), saved));
  EXPECT_EQ(read_saved(root.path()), saved);
  // Spelled out because the suffix is local to the writing code; the rename must have used this
  // file up.
  EXPECT_FALSE(std::filesystem::exists(root.path() / "hesaplar.json.yeni"));
  struct stat st {};
  ASSERT_EQ(::stat((root.path() / ACCOUNTS_FILE).c_str(), &st), 0);
  // The mask drops the file type bits; 0600 lets only the owner read and write.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace lumbrio::accounts
