/*
 * Checks who counts as a member, admin, viewer or poster of a group, using one hand-built state.
 * The tests start from base(), which returns a fresh group of four members and six channels, then
 * ask the access functions about it, some after changing a field or two. may_post takes the time
 * as an argument, so the ends of mutes are tested without a clock. Some tests reach members by
 * index, so the order in base() is part of the fixture.
 */
#include "proto/group_access.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lumbrio::proto::group_access_test {
namespace {

constexpr std::string_view CREATOR = "u_creator";  // listed with admin clear
constexpr std::string_view ADMIN = "u_admin";      // pin right only, muted
constexpr std::string_view MEMBER = "u_member";    // muted until 1000
constexpr std::string_view OTHER = "u_other";
// Has no entry in base(), so lookups for this id show how a non-member is treated.
constexpr std::string_view STRANGER = "u_stranger";

// A list left out stays nullopt, which puts no limit on the channel. An empty vector is a list
// too, one that names nobody, so it shuts out everyone except admins.
Channel channel(std::string id, std::string kind = "", std::optional<std::vector<std::string>> viewers = {},
                std::optional<std::vector<std::string>> posters = {}, bool admins_only = false) {
  return Channel{std::move(id), "kanal", std::move(kind), std::move(viewers), std::move(posters), admins_only};
}

GroupState base() {
  GroupState s;
  s.id = "g_0123456789abcdef0123456789abcdef";
  s.name = "Grup";
  s.created_by = std::string(CREATOR);
  AdminRights pin_only;
  pin_only.pin = true;
  // Tests use members[1] for ADMIN and members[2] for MEMBER, so new entries belong at the end.
  // The last number is muted_until, where 0 means no mute.
  s.members = {
      {std::string(CREATOR), false, {}, {}, 0},
      {std::string(ADMIN), true, pin_only, {}, 5000},
      {std::string(MEMBER), false, {}, {}, 1000},
      {std::string(OTHER), false, {}, {}, 0},
  };
  const std::vector<std::string> member_only{std::string(MEMBER)};
  // These channels vary one rule at a time. "news" and "staff" both list MEMBER as a poster, so a
  // refusal there once the mute is over comes from the kind or from admins_only, not from the
  // list.
  s.channels = {
      channel("open"),
      channel("hidden", "", std::vector<std::string>{}),
      channel("listed", "text", member_only, member_only),
      channel("news", "announce", {}, member_only),
      channel("staff", "", {}, member_only, true),
      channel("quiet", "voice", {}, std::vector<std::string>{}),
  };
  return s;
}

TEST(GroupAccess, RecognisesGroupIds) {
  const std::string hex32(32, 'a');
  // A valid id is "g_" plus 32 hex digits of either case, 34 bytes in all. The "gx", "aa" and
  // trailing "g" rows keep that length, so the length check alone can't refuse them.
  const struct {
    std::string id;
    bool expect;
  } cases[] = {
      {"g_" + hex32, true},
      {"g_0123456789ABCDEF0123456789ABCDEF", true},
      {"g_" + hex32.substr(1), false},  // 33 bytes
      {"g_" + hex32 + "a", false},      // 35 bytes
      {"gx" + hex32, false},
      {"aa" + hex32, false},
      {"g_" + hex32.substr(1) + "g", false},
      {"u_alice", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_group_id(c.id), c.expect) << c.id;
}

TEST(GroupAccess, FirstEntryDecidesForRepeatedIds) {
  GroupState s = base();
  // The second entry is an admin without a rights object, which would grant every right. If a
  // lookup took the last match, the checks below would turn true.
  s.members.push_back({std::string(MEMBER), true, {}, {}, 0});
  EXPECT_EQ(find_member(s.members, MEMBER), &s.members[2]);
  EXPECT_FALSE(is_admin(s.members, MEMBER));
  EXPECT_FALSE(has_admin_right(s, MEMBER, AdminRight::pin));
  EXPECT_EQ(member_rights(s, MEMBER), AdminRights{});
  EXPECT_EQ(find_member(s.members, STRANGER), nullptr);
  EXPECT_FALSE(is_admin(s.members, STRANGER));
}

TEST(GroupAccess, AdminRightsFollowCreatorAdminFlagAndRightsObject) {
  GroupState s = base();
  AdminRights every;
  for (auto right : {AdminRight::members, AdminRight::delete_, AdminRight::pin, AdminRight::info, AdminRight::mute,
                     AdminRight::channels, AdminRight::invite, AdminRight::promote}) {
    EXPECT_TRUE(has_admin_right(s, CREATOR, right)) << "creator listed with admin clear";
    EXPECT_EQ(has_admin_right(s, ADMIN, right), right == AdminRight::pin) << "rights object with pin only";
  }
  EXPECT_EQ(member_rights(s, ADMIN), s.members[1].rights);

  // Clears the rights object but leaves the admin flag set. Absent rights mean all of them, so
  // promote, refused a moment ago, is now granted.
  s.members[1].rights.reset();
  EXPECT_TRUE(has_admin_right(s, ADMIN, AdminRight::promote)) << "admin without rights object";
  EXPECT_EQ(member_rights(s, ADMIN), all_rights());

  s.members[2].rights = all_rights();
  EXPECT_FALSE(has_admin_right(s, MEMBER, AdminRight::members)) << "rights on a non-admin grant nothing";
  EXPECT_EQ(member_rights(s, MEMBER), AdminRights{});

  // The creator leaves the member list but stays in created_by. has_admin_right needs both, while
  // member_rights looks at created_by alone. Later indexes shift down by one.
  s.members.erase(s.members.begin());
  EXPECT_FALSE(has_admin_right(s, CREATOR, AdminRight::info)) << "creator after leaving";
  EXPECT_EQ(member_rights(s, CREATOR), all_rights()) << "member_rights asks for no membership";
  EXPECT_EQ(member_rights(s, STRANGER), AdminRights{});
}

TEST(GroupAccess, RightsSubsetComparesFlagByFlag) {
  AdminRights pin_only;
  pin_only.pin = true;
  AdminRights pin_mute = pin_only;
  pin_mute.mute = true;
  EXPECT_TRUE(rights_subset(AdminRights{}, AdminRights{}));
  // The first argument is the set being tested. {pin} fits inside {pin, mute}, but not the other
  // way round, because mute would be extra.
  EXPECT_TRUE(rights_subset(pin_only, pin_mute));
  EXPECT_FALSE(rights_subset(pin_mute, pin_only));
  EXPECT_TRUE(rights_subset(pin_mute, all_rights()));
  EXPECT_FALSE(rights_subset(all_rights(), pin_mute));
}

TEST(GroupAccess, ViewingAndPostingFollowChannelListsMutesAndSettings) {
  // now matters to may_post alone. MEMBER is muted until 1000, so 999 refuses and 1000 allows.
  // ADMIN is muted until 5000, yet posts at 0, because an admin's mute is not applied. In these
  // rows a channel that can't be viewed can't be posted to either.
  const struct {
    const char* what;
    std::string_view user;
    std::optional<std::string_view> channel;
    std::int64_t now;
    bool view;
    bool post;
  } cases[] = {
      {"stranger sees nothing", STRANGER, std::nullopt, 0, false, false},
      {"member in the main conversation", OTHER, std::nullopt, 0, true, true},
      {"unknown channel hidden from admins too", ADMIN, "nope", 9000, false, false},
      {"open channel", OTHER, "open", 0, true, true},
      {"empty viewers hide from members", OTHER, "hidden", 0, false, false},
      {"empty viewers leave admins", ADMIN, "hidden", 0, true, true},
      {"creator with admin clear is no admin for viewing", CREATOR, "hidden", 0, false, false},
      {"listed viewer and poster", MEMBER, "listed", 1000, true, true},
      {"not among the viewers", OTHER, "listed", 0, false, false},
      {"mute ends exactly at the time", MEMBER, std::nullopt, 1000, true, true},
      {"muted one millisecond before", MEMBER, std::nullopt, 999, true, false},
      {"muted admin still posts", ADMIN, std::nullopt, 0, true, true},
      {"announce refuses listed posters", MEMBER, "news", 2000, true, false},
      {"admin posts in announce", ADMIN, "news", 0, true, true},
      {"admins-only channel refuses listed posters", MEMBER, "staff", 2000, false, false},
      {"admin in admins-only channel", ADMIN, "staff", 0, true, true},
      {"empty posters let only admins post", OTHER, "quiet", 0, true, false},
      {"empty posters still let admins post", ADMIN, "quiet", 0, true, true},
  };
  const GroupState s = base();
  for (const auto& c : cases) {
    EXPECT_EQ(may_view(s, c.user, c.channel), c.view) << c.what;
    EXPECT_EQ(may_post(s, c.user, c.channel, c.now), c.post) << c.what;
  }
}

TEST(GroupAccess, OnlyAdminsSendOverridesPostersList) {
  GroupState s = base();
  // At 2000 MEMBER's mute is over and "listed" names them as a poster, so this flag alone causes
  // the refusal. ADMIN is on neither list of that channel and still posts.
  s.only_admins_send = true;
  EXPECT_FALSE(may_post(s, MEMBER, "listed", 2000));
  EXPECT_FALSE(may_post(s, OTHER, std::nullopt, 0));
  EXPECT_TRUE(may_post(s, ADMIN, "listed", 0));
}

}  // namespace
}  // namespace lumbrio::proto::group_access_test
