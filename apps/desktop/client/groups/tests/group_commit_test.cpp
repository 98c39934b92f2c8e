// Group changes end to end through the loopback server: the user on two
// devices and two members, each recording what it decrypts; and the group
// photo, which is uploaded before it is committed.
#include "apps/desktop/client/groups/apply_group_patch.h"
#include "apps/desktop/client/groups/group_avatar.h"
#include "apps/desktop/client/groups/texts.h"

#include "apps/desktop/client/groups/tests/group_fixture.h"
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/media/tests/test_images.h"
#include "apps/desktop/client/messaging/tests/recording_device.h"
#include "apps/desktop/store/private_files.h"

#include <filesystem>

namespace lumbrio::client::testing {
namespace {

using proto::GroupPatch;
using proto::GroupState;

class GroupCommitTest : public DevicesTest {
 protected:
  groups::Groups& groups(Device& d) { return *account(*d.client).groups; }
  // Written to one device's store only. The other devices start without the group, so whatever
  // they know of it later must have reached them as an update.
  static void keep(Device& on, const GroupState& state, std::optional<store::Attachment> avatar = std::nullopt) {
    store::Contact c;
    c.user_id = state.id;
    c.name = state.name;
    c.avatar = std::move(avatar);
    c.group = store::GroupInfo{state, false, {}};
    ASSERT_TRUE(store::save_contact(*on.client->store, c));
  }
  static GroupState group(const std::string& creator, std::vector<proto::GroupMember> members) {
    GroupState s;
    s.id = GROUP;
    s.name = "Grup";
    // Starting at 4 makes the next commit 5, which can't be mistaken for the first version of a
    // new group.
    s.version = 4;
    s.created_by = creator;
    s.members = std::move(members);
    return s;
  }
  static std::vector<GroupState> updates(const Device& d) {
    // Updates are kept in the order they arrived, repeats included, so comparing with a list of
    // one state also shows that no second update had come by then.
    std::vector<GroupState> out;
    for (const auto& p : d.inbox->entries())
      if (const auto* u = std::get_if<proto::payload::GroupUpdate>(&p)) out.push_back(u->state);
    return out;
  }
  static bool got_update(const Device& d) {
    // Call this before updates(), which reads only what the inbox holds at that moment.
    return d.inbox->wait_count([](const proto::Payload& p) { return std::holds_alternative<proto::payload::GroupUpdate>(p); });
  }
  static store::Contact record(Device& d) {
    auto c = store::load_contact(*d.client->store, GROUP);
    EXPECT_TRUE(c && *c);
    // A missing record fails the test and yields an empty contact, so the caller has no empty
    // optional to open.
    return c && *c ? **c : store::Contact{};
  }
};

TEST_F(GroupCommitTest, EveryMemberDeviceAndTheRemovedMemberGetTheCommittedState) {
  Device& a1 = device("a1");
  // Given the first device's user, so this is the same person's second device and not another
  // member.
  Device& a2 = device("a2", a1.user());
  Device& b = device("b");
  Device& c = device("c");
  keep(a1, group(a1.user(), {member(a1.user(), true), member(b.user()), member(c.user())}));

  // Two changes in one patch make one commit: the version goes from 4 to 5 once, and three members
  // become two.
  auto done = run(*a1.client, groups::apply_group_patch(groups(a1), GROUP, GroupPatch{.name = "Yeni", .remove = {c.user()}}));
  ASSERT_TRUE(done) << done.error().text();
  const GroupState committed = done->group->state;
  EXPECT_EQ(committed.version, 5u);
  EXPECT_EQ(committed.name, "Yeni");
  ASSERT_EQ(committed.members.size(), 2u);

  // The removed member's device c is in the list on purpose: it has to receive the state that no
  // longer names it.
  for (Device* d : {&a2, &b, &c}) {
    ASSERT_TRUE(got_update(*d)) << d->client->profile;
    EXPECT_EQ(updates(*d), std::vector<GroupState>{committed}) << d->client->profile;
  }
}

class GroupPhotoChangeTest : public GroupCommitTest {
 protected:
  std::filesystem::path photo_file(Device& d) {
    return media::avatar_file_path(*d.client->store, d.client->profile_dir, GROUP);
  }
  // The group's current photo, sealed into its file.
  store::Attachment photo_in_place(Device& d) {
    // Any bytes will do, as they are only sealed and opened again, not read as a picture.
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    auto sealed = media::seal_file(bytes, "avatar.jpg");
    EXPECT_TRUE(sealed);
    sealed->ref.blob = std::string(32, 'b');
    EXPECT_TRUE(media::replace_file(photo_file(d), sealed->sealed));
    return store::Attachment{sealed->ref, true};
  }
  bool file_opens_with(Device& d, const proto::FileRef& ref) {
    auto sealed = store::read_secret_file(photo_file(d));
    // Both must hold: the file can be read, and it decrypts with this very reference. A new
    // reference over the old file would fail here.
    return sealed && media::decrypt_file(ref, sealed->span());
  }
  Result<store::Contact> change_photo(Device& d) {
    return run(*d.client, groups::update_group_avatar(groups(d), GROUP, media::testing::png_image(40, 30)));
  }
};

TEST_F(GroupPhotoChangeTest, CommittedPhotoIsInPlaceAndOpens) {
  Device& a = device("a");
  auto s = group(a.user(), {member(a.user(), true), member("u-other")});
  s.only_admins_edit = true;
  // An earlier photo is in place, so the change has to replace a file and not merely create one.
  keep(a, s, photo_in_place(a));
  auto done = change_photo(a);
  ASSERT_TRUE(done) << done.error().text();
  ASSERT_TRUE(done->avatar);
  EXPECT_TRUE(done->avatar->local);
  // The group's state and the user's own record must name the same photo, and the file must open
  // with it.
  EXPECT_EQ(done->group->state.avatar, done->avatar->r);
  EXPECT_TRUE(file_opens_with(a, done->avatar->r));
  // No file with the ".old" ending may remain beside the photo after a success.
  EXPECT_FALSE(std::filesystem::exists(photo_file(a).string() + ".old"));
}

TEST_F(GroupPhotoChangeTest, RefusedChangeLeavesTheOldPhotoOpening) {
  Device& a = device("a");
  // An admin without the right to edit the group's info, where only admins edit it.
  auto restricted = member(a.user(), true);
  // The rights object limits what this admin may do; an admin without one has all rights and would
  // be let through.
  restricted.rights = proto::AdminRights{.members = true};
  auto s = group("u-creator", {member("u-creator", true), restricted});
  s.only_admins_edit = true;
  const auto old = photo_in_place(a);
  keep(a, s, old);
  auto refused = change_photo(a);
  ASSERT_FALSE(refused);
  // After the refusal, reference, file and version must still agree: the old reference is stored,
  // the file opens with it, and the version stays at 4.
  EXPECT_EQ(record(a).avatar, old);
  EXPECT_TRUE(file_opens_with(a, old.r));
  EXPECT_EQ(record(a).group->state.version, 4u);
}

TEST_F(GroupPhotoChangeTest, NonAdminWhereOnlyAdminsEditUploadsNothing) {
  Device& a = device("a");
  auto s = group("u-creator", {member("u-creator", true), member(a.user())});
  s.only_admins_edit = true;
  keep(a, s);
  auto refused = change_photo(a);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), groups::texts::PHOTO_ONLY_ADMINS);
  // Checking the text alone wouldn't show when the refusal came. No upload request at the server
  // proves that it came before the picture was sent.
  EXPECT_EQ(server_.received("blob_put"), 0u);
}

}  // namespace
}  // namespace lumbrio::client::testing
