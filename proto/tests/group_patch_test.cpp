/*
 * Reads group patches, the JSON objects that carry just the changes wanted, and checks which
 * fields end up set. An absent key leaves its optional empty or its list without entries, so a
 * caller can tell "not mentioned" from "set to false". Member changes arrive as arrays read by
 * position.
 */
#include "proto/group_patch.h"

#include <gtest/gtest.h>

namespace lumbrio::proto {
namespace {

TEST(GroupPatch, EveryKeyMayBeLeftOut) {
  auto patch = read_group_patch("{}");
  ASSERT_TRUE(patch) << patch.error().for_log();
  EXPECT_FALSE(patch->name || patch->admin || patch->rights || patch->mute || patch->channels);
  EXPECT_FALSE(patch->remove_avatar);
  EXPECT_TRUE(patch->add.empty() && patch->ban.empty());
}

TEST(GroupPatch, ReadsCamelCaseKeysAndPositionalMemberArrays) {
  auto patch = read_group_patch(
      R"({"name":"n","removeAvatar":true,"add":["u2"],"admin":["u2",true],"onlyAdminsSend":false,)"
      R"("rulesPinned":true,"public":true,"mute":["u3",-5],"rights":["u4",[true,false,true],null],)"
      R"("channels":[{"id":"","name":"c","kind":"text"}],"unknown":1})");
  ASSERT_TRUE(patch) << patch.error().for_log();
  EXPECT_EQ(patch->name, "n");
  EXPECT_TRUE(patch->remove_avatar);
  EXPECT_EQ(patch->add, std::vector<std::string>{"u2"});
  ASSERT_TRUE(patch->admin);
  EXPECT_EQ(patch->admin->user, "u2");
  EXPECT_TRUE(patch->admin->admin);
  // Compared with false, not just tested, because the key was given: an unset optional would fail
  // here.
  EXPECT_EQ(patch->only_admins_send, false);
  EXPECT_EQ(patch->rules_pinned, true);
  EXPECT_EQ(patch->public_, true);
  ASSERT_TRUE(patch->mute);
  EXPECT_EQ(patch->mute->until, -5);
  ASSERT_TRUE(patch->rights && patch->rights->rights);
  // The inner array follows the flag order of AdminRights, so [true,false,true] sets members and
  // pin and leaves delete clear. The remaining five flags are not given.
  EXPECT_TRUE(patch->rights->rights->members && !patch->rights->rights->delete_ && patch->rights->rights->pin);
  EXPECT_FALSE(patch->rights->title);
  ASSERT_TRUE(patch->channels);
  EXPECT_EQ(patch->channels->at(0).name, "c");
}

TEST(GroupPatch, RightsMayBeNullOrCutShort) {
  auto nulls = read_group_patch(R"({"rights":["u",null,"boss"]})");
  ASSERT_TRUE(nulls) << nulls.error().for_log();
  EXPECT_FALSE(nulls->rights->rights);
  EXPECT_EQ(nulls->rights->title, "boss");
  // Rights and title may be missing from the end of the array as well as null. The admin array has
  // no such leeway, and `["u"]` is refused in the next test.
  auto user_only = read_group_patch(R"({"rights":["u"]})");
  ASSERT_TRUE(user_only) << user_only.error().for_log();
  EXPECT_FALSE(user_only->rights->rights || user_only->rights->title);
}

TEST(GroupPatch, RefusesValuesOfAnotherKind) {
  for (const char* text : {R"({"admin":["u"]})", R"({"add":"u"})", R"({"mute":["u","soon"]})", "1"})
    EXPECT_FALSE(read_group_patch(text)) << text;
}

}  // namespace
}  // namespace lumbrio::proto
