// The avatar commands through the dispatcher against the loopback server:
// the own photo and a group's set from a file or from bytes, read back and
// removed; the size gate of all three setting commands; contacts' photos.
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/media/tests/test_images.h"
#include "apps/desktop/client/messaging/tests/recording_device.h"
#include "apps/desktop/main/bridge/tests/bridge_fixture.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/kv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumbrio::bridge::testing {
namespace {

namespace fs = std::filesystem;
using client::testing::Device;
using client::testing::Event;

// 25 × 1024 × 1024 bytes. The limit itself is still accepted; one byte more is not.
constexpr std::uint64_t LIMIT = 26'214'400;
const std::string ADMIN_GROUP = "g_0123456789abcdef0123456789abcdef";
const std::string MEMBER_GROUP = "g_fedcba9876543210fedcba9876543210";
const std::string NOT_AN_IMAGE = "error: bu dosya bir görsel değil veya desteklenmiyor";

// Two devices on one loopback server, with "me" as the active account. The user is an admin in the
// first group and a plain member in the second, where editing is kept to admins.
class AvatarCommands : public BridgeTest {
 protected:
  AvatarCommands() {
    // Set before the server starts and the devices connect. A day is far longer than a test runs,
    // so neither timer comes due in the middle of one.
    timings_.idle = std::chrono::hours(24);
    timings_.ping_interval = std::chrono::hours(24);
    server_.start();
    peer_ = client::testing::online_device(*this, server_, "peer");
    me_ = client::testing::online_device(*this, server_, "me");
    // Both devices must exist by now, because the member lists are built from their user ids.
    keep_group(ADMIN_GROUP, true, false);
    keep_group(MEMBER_GROUP, false, true);
    activate(me_->client);
    start(command_table());
    fs::create_directories(disk_);
  }

  store::Store& store() { return *me_->client->store; }
  void keep_group(const std::string& id, bool admin, bool only_admins_edit) {
    store::Contact c;
    c.user_id = id;
    c.group.emplace();
    c.group->state.id = id;
    c.group->state.name = "Grup";
    c.group->state.version = 1;
    c.group->state.only_admins_edit = only_admins_edit;
    proto::GroupMember mine;
    mine.user = me_->user();
    mine.admin = admin;
    proto::GroupMember theirs;
    theirs.user = peer_->user();
    // Exactly one of the two members is an admin, whichever way the flag is given.
    theirs.admin = !admin;
    c.group->state.members = {mine, theirs};
    // A fatal assertion leaves this helper but not the constructor that called it, so set-up goes
    // on after a failed save and later checks fail as well.
    ASSERT_TRUE(store::save_contact(store(), c));
  }
  fs::path on_disk(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path p = disk_ / name;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before its path is handed over. Handing it over matters because the bridge reads a chosen
    // file against its handed paths.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    hand(p);
    return p;
  }
  // Grows an empty file to the wanted size without writing its content, which then reads as zeros.
  // This keeps the tests at the size limit quick.
  fs::path sparse(const std::string& name, std::uintmax_t size) {
    const fs::path p = on_disk(name, {});
    fs::resize_file(p, size);
    return p;
  }
  // Folds the kind of answer into the text, so one comparison tells an error from a success with
  // the same words.
  std::string shown(const Answered& a) { return a.kind == Answer::Kind::error ? "error: " + a.text : a.text; }
  std::string answer(const std::string& name, const std::string& json) { return shown(call(name, json)); }
  // Sends the picture as a raw body, with the target in the headers. Without an x-group header it
  // is the user's own photo.
  std::string set_bytes(const std::vector<std::uint8_t>& image, Headers headers = {}) {
    return shown(answer_of(invoke("set_avatar_bytes", SecretBytes::copy_of(image), std::move(headers))));
  }
  std::size_t me_events() {
    const auto all = me_->events->log.entries();
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [](const Event& e) { return e.name == "me"; }));
  }
  // Looks for the two bytes that open a JPEG, at position 0 only. The tests feed in PNG pictures,
  // so this also shows that the photo was converted on its way in.
  static bool is_jpeg(const std::string& bytes) { return bytes.rfind("\xFF\xD8", 0) == 0; }

  testserver::TestServer server_;
  std::unique_ptr<Device> peer_;
  std::unique_ptr<Device> me_;
  fs::path disk_ = root_.path() / "disk";
};

TEST_F(AvatarCommands, TheOwnPhotoIsSetReadBackAndRemoved) {
  const fs::path png = on_disk("yuz.png", client::media::testing::png_image(300, 200));
  EXPECT_EQ(answer("avatar_data", "{}"), "error: profil fotoğrafı yok");
  EXPECT_EQ(answer("set_avatar", R"({"path":")" + png.string() + "\"}"), "null");
  EXPECT_TRUE(is_jpeg(answer("avatar_data", R"({"user":null})")));
  // The missing file is handed over too, so the refusal comes from opening it and not from an
  // unknown path.
  EXPECT_EQ(answer("set_avatar", R"({"path":")" + hand(disk_ / "yok.png") + "\"}"),
            "error: No such file or directory");

  // Counted after the photo was set, so the events of setting it do not pass for those of removal.
  const std::size_t before = me_events();
  EXPECT_EQ(answer("remove_avatar", "{}"), "null");
  EXPECT_EQ(answer("avatar_data", "{}"), "error: profil fotoğrafı yok");
  // The outer optional tells whether the key is stored and the inner one whether it holds a photo.
  // The expected value is a stored key with an empty inside, which differs from no key at all.
  EXPECT_EQ(store::kv_get_avatar(store()).value(), std::optional<std::optional<store::MyAvatar>>(std::optional<store::MyAvatar>()))
      << "stored as null";
  EXPECT_FALSE(fs::exists(client::media::avatar_file_path(store(), me_->client->profile_dir, std::nullopt)));
  EXPECT_EQ(answer("remove_avatar", "{}"), "null") << "nothing left to remove";
  // Two more events than before: the second removal found nothing to remove and still announced
  // itself.
  EXPECT_TRUE(me_->events->log.wait_count([](const Event& e) { return e.name == "me"; }, before + 2));

  // A group header that is not plain ASCII names no group.
  EXPECT_EQ(set_bytes(client::media::testing::png_image(20, 20), {{"x-group", "gr\xC3\xBCp"}}), "null");
  EXPECT_TRUE(is_jpeg(answer("avatar_data", "{}")));
}

TEST_F(AvatarCommands, AllThreeTakeTwentyFiveMiBAndNoMore) {
  const fs::path at = sparse("tam.bin", LIMIT);
  const fs::path over = sparse("fazla.bin", LIMIT + 1);
  // Zero bytes are no picture, so a body of the accepted size gets past the size gate and fails at
  // the next check. The two different errors show which of the checks stopped it.
  const std::vector<std::uint8_t> at_bytes(LIMIT, 0);
  const std::vector<std::uint8_t> over_bytes(LIMIT + 1, 0);
  const auto group_path = [&](const fs::path& p) {
    return R"({"conv":")" + ADMIN_GROUP + R"(","path":")" + p.string() + "\"}";
  };
  // Accepted sizes meet the picture's own check.
  EXPECT_EQ(answer("set_avatar", R"({"path":")" + at.string() + "\"}"), NOT_AN_IMAGE);
  EXPECT_EQ(answer("set_avatar", R"({"path":")" + over.string() + "\"}"), "error: görsel çok büyük");
  EXPECT_EQ(answer("set_group_avatar", group_path(at)), NOT_AN_IMAGE);
  EXPECT_EQ(answer("set_group_avatar", group_path(over)), "error: görsel çok büyük");
  EXPECT_EQ(set_bytes(at_bytes), NOT_AN_IMAGE);
  // The group header sends this one down the group route, so the size gate is seen there for bytes
  // as well as for a file.
  EXPECT_EQ(set_bytes(over_bytes, {{"x-group", ADMIN_GROUP}}), "error: görsel çok büyük");
  EXPECT_EQ(server_.received("blob_put"), 0u) << "nothing went up";
}

TEST_F(AvatarCommands, AGroupPhotoOnlyWhereTheUserMayChangeIt) {
  const auto image = client::media::testing::png_image(64, 64);
  const fs::path png = on_disk("grup.png", image);
  EXPECT_EQ(answer("set_group_avatar", R"({"conv":")" + ADMIN_GROUP + R"(","path":")" + png.string() + "\"}"), "null");
  EXPECT_TRUE(is_jpeg(answer("avatar_data", R"({"user":")" + ADMIN_GROUP + "\"}")));
  EXPECT_EQ(answer("avatar_data", "{}"), "error: profil fotoğrafı yok") << "the own photo is untouched";

  const std::string refused = "error: grup fotoğrafını yalnızca yöneticiler değiştirebilir";
  // The same refusal is expected for a path and for bytes, so neither route gets round the group's
  // rule. The picture is one the admin group has just accepted, which leaves the membership as the
  // reason.
  EXPECT_EQ(answer("set_group_avatar", R"({"conv":")" + MEMBER_GROUP + R"(","path":")" + png.string() + "\"}"),
            refused);
  EXPECT_EQ(set_bytes(image, {{"x-group", MEMBER_GROUP}}), refused);
  EXPECT_EQ(answer("avatar_data", R"({"user":")" + MEMBER_GROUP + "\"}"), "error: profil fotoğrafı yok");
}

TEST_F(AvatarCommands, AContactsPhotoOnlyOnceItIsHereAndOpens) {
  const std::string friend_id = "u-arkadas";
  // Sealing gives two halves: the reference goes into the contact's record, and the sealed bytes
  // later go to disk as a download would leave them.
  auto sealed = client::media::seal_file(client::media::testing::bytes_of("yüz"), "avatar.jpg");
  ASSERT_TRUE(sealed);
  store::Contact c;
  c.user_id = friend_id;
  c.avatar = store::Attachment{sealed->ref, false};
  ASSERT_TRUE(store::save_contact(store(), c));
  const std::string ask = R"({"user":")" + friend_id + "\"}";
  // The record names a photo but is marked as not local, and that answers the same as having no
  // record.
  EXPECT_EQ(answer("avatar_data", ask), "error: profil fotoğrafı yok") << "not downloaded yet";
  EXPECT_EQ(answer("avatar_data", R"({"user":"u-kimse"})"), "error: profil fotoğrafı yok") << "no record";

  const fs::path file = client::media::avatar_file_path(store(), me_->client->profile_dir, friend_id);
  // The file is put in place before the record says it is local, so the record never points at a
  // file that is not there.
  ASSERT_TRUE(client::media::replace_file(file, sealed->sealed));
  c.avatar->local = true;
  ASSERT_TRUE(store::save_contact(store(), c));
  EXPECT_EQ(answer("avatar_data", ask), "yüz");

  auto changed = sealed->sealed;
  // Flips the lowest bit of the last sealed byte. The record and the length stay the same, so the
  // error has to come from opening the content.
  changed.back() ^= 1;
  ASSERT_TRUE(client::media::replace_file(file, changed));
  EXPECT_EQ(answer("avatar_data", ask), "error: dosya bozuk veya değiştirilmiş");
}

}  // namespace
}  // namespace lumbrio::bridge::testing
