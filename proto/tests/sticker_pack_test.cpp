// The body of a pack message: a whole object and only white space after it.
#include "proto/sticker_pack.h"

#include "proto/tests/record_cases.h"

#include <gtest/gtest.h>

#include <string>

namespace lumbrio::proto {
namespace {

TEST(StickerPackRefFromSlice, ReadsOneWholeObject) {
  const std::string ref(testing::PHOTO_REF_JSON);
  const std::string body = R"({"id":"p1","name":"Kediler","items":[)" + ref + "]}";
  const struct {
    const char* what;
    std::string bytes;
    std::string error;  // empty: read
  } cases[] = {
      {"the body", body, ""},
      {"white space after it", body + " \n\t ", ""},
      {"text after it", body + " x", "trailing characters at line 1 column "},
      {"no items", R"({"id":"p1","name":"K"})", "missing field `items`"},
      {"a number", "5", "invalid type"},
  };
  for (const auto& c : cases) {
    auto read = StickerPackRef::from_slice(c.bytes);
    // An empty `error` selects the branch for a successful read, so a row that expects a refusal
    // has to name some part of its message.
    if (c.error.empty()) {
      ASSERT_TRUE(read) << c.what << ": " << read.error().text();
      EXPECT_EQ(read->id, "p1");
      // This has to be an ASSERT: the next check indexes the first item, which an empty list does
      // not have.
      ASSERT_EQ(read->items.size(), 1u);
      EXPECT_EQ(read->items[0], testing::photo_ref());
    } else {
      ASSERT_FALSE(read) << c.what;
      // Searching for a part lets the row about trailing text leave out its column, which depends
      // on the length of the body.
      EXPECT_NE(read.error().text().find(c.error), std::string::npos) << c.what << ": " << read.error().text();
    }
  }
}

}  // namespace
}  // namespace lumbrio::proto
