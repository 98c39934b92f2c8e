// Reading the contact patch argument: both of its forms, and the refusals the
// page sees as argument errors.
#include "apps/desktop/client/people/contact_patch.h"

#include <gtest/gtest.h>

namespace lumbrio::client::people {
namespace {

TEST(ContactPatch, ReadsAnObjectOrSixValuesAndRefusesTheRest) {
  // The unknown key "other" is passed over, and a field the object leaves out stays unset.
  auto object = read_contact_patch(R"({"mutedUntil":5,"nickname":"N","other":1})");
  ASSERT_TRUE(object) << object.error().text();
  EXPECT_EQ(object->muted_until, 5);
  EXPECT_EQ(object->nickname, "N");
  EXPECT_FALSE(object->pinned);

  // Values go by position: the second is archived, the fourth blocked. A null leaves its field
  // unset, while false is a value of its own.
  auto array = read_contact_patch(R"([null,true,null,false,null,null])");
  ASSERT_TRUE(array) << array.error().text();
  EXPECT_EQ(array->archived, true);
  EXPECT_EQ(array->blocked, false);
  EXPECT_FALSE(array->nickname);

  // The texts are compared in full, columns included. Column 23 is the closing quote of the second
  // "pinned", and column 17 the last digit of 1.5.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"pinned":true,"pinned":false})", "duplicate field `pinned` at line 1 column 23"},
      {R"([null,null,null,null,null,null,null])", "invalid length 7, expected struct ContactPatch with 6 elements"},
      {R"({"mutedUntil":1.5})", "invalid type: floating point `1.5`, expected i64 at line 1 column 17"},
  };
  for (const auto& [text, reason] : refused) {
    auto read = read_contact_patch(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error().text(), reason) << text;
  }
}

}  // namespace
}  // namespace lumbrio::client::people
