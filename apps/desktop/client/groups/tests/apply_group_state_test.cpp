// Applying checked group states to an offline account: the stored record,
// its system messages, the unread mark and the notification.
#include "apps/desktop/client/groups/apply_group_state.h"

#include "apps/desktop/client/groups/tests/group_fixture.h"
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/people/people_log.h"
#include "apps/desktop/store/messages.h"

#include <filesystem>

namespace lumbrio::client::testing {
namespace {

namespace gc = proto::group_change;
using groups::apply_group_state;

// Events are compared as serialized text, so the expected rows also fix the order of the fields
// and which of them are left out.
std::vector<std::string> event_json(const std::vector<messaging::SysEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.serialize());
  return out;
}

TEST(GroupEvents, OneEventPerChangeWithPromotionsAndDemotionsCollectedLast) {
  proto::GroupState before;
  proto::GroupState after;
  // The only difference from `before`, whose flags are both at their defaults. Compared with it, a
  // settings event names just "send"; with no earlier state it names "send" and "edit".
  after.only_admins_send = true;
  const std::string long_pin(100, 'p');
  struct Row {
    const char* proves;
    std::vector<proto::GroupChange> changes;
    // Null stands for a group that had no earlier state.
    const proto::GroupState* before;
    std::vector<std::string> events;
  };
  const Row rows[] = {
      {"a rename comes first, both promotions after it in one event",
       {gc::Promoted{"u-b"}, gc::Renamed{" Yeni "}, gc::Promoted{"u-c"}},
       &before,
       {R"({"t":"renamed","by":"u-s","name":" Yeni "})", R"({"t":"promoted","by":"u-s","users":["u-b","u-c"]})"}},
      {"promotions before demotions", {gc::Demoted{"u-b"}, gc::Promoted{"u-c"}}, &before,
       {R"({"t":"promoted","by":"u-s","users":["u-c"]})", R"({"t":"demoted","by":"u-s","users":["u-b"]})"}},
      {"settings name only the flag that changed", {gc::Settings{}}, &before,
       {R"({"t":"settings","by":"u-s","send":true})"}},
      {"settings of a first state name both flags", {gc::Settings{}}, nullptr,
       {R"({"t":"settings","by":"u-s","send":true,"edit":false})"}},
      {"a pin is named by its first 80 characters", {gc::Pinned{long_pin}}, &before,
       {R"({"t":"pinned","by":"u-s","name":")" + std::string(80, 'p') + R"("})"}},
      {"joining names the user; a mute carries its end", {gc::Joined{}, gc::Muted{"u-b", 99}}, &before,
       {R"({"t":"added","by":"u-s","users":["u-a"]})", R"({"t":"muted","by":"u-s","users":["u-b"],"until":99})"}},
  };
  // The sender is "u-s" and the account's own id "u-a", which is why a Joined change, carrying no
  // id itself, comes out as "u-a" added by "u-s".
  for (const auto& row : rows)
    EXPECT_EQ(event_json(groups::group_events(row.changes, "u-s", "u-a", row.before, after)), row.events) << row.proves;
}

class ApplyGroupStateTest : public GroupTest {
 protected:
  // A group made by u-b that holds the user and u-c, as it first arrives.
  proto::GroupState made_by_bora() const {
    // The blanks around the name and the description made only of blanks are deliberate: the
    // stored record must show the name trimmed and no description.
    proto::GroupState s;
    s.id = GROUP;
    s.name = "  Bora'nın grubu ";
    s.about = "   ";
    s.version = 1;
    s.created_by = "u-b";
    s.members = {member("u-b", true), member(me()), member("u-c")};
    return s;
  }
  Result<void> apply(const proto::GroupState& state, const std::string& sender, const proto::GroupState* before = nullptr) {
    // The changes are derived by the rules and not written by hand, so a test can only apply a
    // state its sender may make. If the rules refuse it, the expectation fails and an empty list
    // is applied, which avoids reading a result that holds an error.
    auto changes = proto::check_group_update(before, state, sender, me());
    EXPECT_TRUE(changes) << changes.error().text();
    // The 5'000 is the time given to the system messages; a test below finds it again in `ts`.
    return run(*client_, apply_group_state(groups(), state, sender, changes ? *changes : std::vector<proto::GroupChange>{},
                                           5'000));
  }
  std::vector<store::ChatMessage> messages() {
    auto all = store::load_messages_before(store(), GROUP, std::nullopt, 100);
    EXPECT_TRUE(all);
    // After a failed load the test goes on with an empty list, its failure already recorded.
    return all ? *all : std::vector<store::ChatMessage>{};
  }
  void name_contact(const std::string& id, const std::string& name) {
    store::Contact c;
    c.user_id = id;
    c.name = name;
    // A failed assertion returns from this helper alone, not from the test that called it.
    ASSERT_TRUE(store::save_contact(store(), c));
  }
};

TEST_F(ApplyGroupStateTest, FirstStateFromAnotherMemberIsUnreadAndNotified) {
  name_contact("u-b", "Bora");
  // Sent on by a member who did not create it.
  auto state = made_by_bora();
  // Creator and sender now differ, so the checks below can tell them apart: the message and the
  // notification have to name u-b, who sent the state, and not u-c.
  state.created_by = "u-c";
  ASSERT_TRUE(apply(state, "u-b"));

  const auto stored = record();
  EXPECT_EQ(stored.name, "Bora'nın grubu");
  EXPECT_FALSE(stored.about);
  ASSERT_TRUE(stored.group);
  EXPECT_FALSE(stored.group->left);
  const auto written = messages();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].body, R"({"t":"added","by":"u-b","users":["u-a"]})");
  EXPECT_EQ(written[0].ts, 5'000);
  // The unread mark is the id of the system message itself, so exactly that one message counts as
  // unread.
  EXPECT_EQ(stored.unread_ids, std::vector<std::string>{written[0].id});
  EXPECT_EQ(notified_->shown.entries(),
            (std::vector<std::pair<std::string, std::string>>{{"Bora'nın grubu", "Bora seni gruba ekledi"}}));
  // Every other member now has a record.
  EXPECT_TRUE(*store::load_contact(store(), "u-c"));
}

TEST_F(ApplyGroupStateTest, OwnNewGroupIsNeitherUnreadNorNotified) {
  // The sender is the user, which is all that separates this from an invitation by somebody else:
  // the system message is still written, but it neither counts as unread nor raises a
  // notification.
  ASSERT_TRUE(apply(group_of({"u-b"}), me()));
  EXPECT_TRUE(record().unread_ids.empty());
  EXPECT_EQ(messages().size(), 1u);
  EXPECT_TRUE(notified_->shown.entries().empty());
}

TEST_F(ApplyGroupStateTest, MutedGroupIsUnreadButNotNotified) {
  store::Contact muted;
  muted.user_id = GROUP;
  // The record exists before the group does and has no group part yet. Its mute ends a minute
  // after the client's present time, so it is still running when the state is applied, and the
  // first state has to respect it.
  muted.muted_until = now_ms(*client_) + 60'000;
  ASSERT_TRUE(store::save_contact(store(), muted));
  ASSERT_TRUE(apply(made_by_bora(), "u-b"));
  EXPECT_EQ(record().unread_ids.size(), 1u);
  EXPECT_TRUE(notified_->shown.entries().empty());
}

TEST_F(ApplyGroupStateTest, RemovalOfTheUserLeavesTheGroupWithoutMemberRecords) {
  const auto before = made_by_bora();
  // The record is written straight to the store, which makes no records for the members. The last
  // check of this test depends on that: a record for u-c could only come from applying the
  // removal.
  keep(before);
  auto after = before;
  after.version = 2;
  std::erase_if(after.members, [&](const auto& m) { return m.user == me(); });
  // The earlier state is passed along so that the missing user is seen as a removal by u-b.
  ASSERT_TRUE(apply(after, "u-b", &before));

  const auto stored = record();
  ASSERT_TRUE(stored.group);
  EXPECT_TRUE(stored.group->left);
  const auto written = messages();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].body, R"({"t":"removed","by":"u-b","users":["u-a"]})");
  // The star opens the store's result; the optional inside it must be empty.
  EXPECT_FALSE(*store::load_contact(store(), "u-c"));
}

TEST_F(ApplyGroupStateTest, JoinRequestsOfAddedAndBannedUsersAreDropped) {
  const auto before = group_of({"u-b"});
  // One request for each outcome: u-x becomes a member and u-y is banned, so both requests are
  // settled, while u-z is touched by neither change and must keep its request with its time.
  keep(before, {{"u-x", 1}, {"u-y", 2}, {"u-z", 3}});
  auto after = before;
  after.version = 2;
  after.members.push_back(member("u-x"));
  after.banned = {"u-y"};
  ASSERT_TRUE(apply(after, me(), &before));
  EXPECT_EQ(record().group->requests, (std::vector<store::JoinReq>{{"u-z", 3}}));
}

class GroupPhotoTest : public ApplyGroupStateTest {
 protected:
  // The tests place, remove and look for the file at the path that the client's own helper gives
  // for this group.
  std::filesystem::path photo_file() { return media::avatar_file_path(store(), client_->profile_dir, GROUP); }
  // A sealed picture's reference.
  static proto::FileRef sealed_ref(const std::string& text, std::vector<std::uint8_t>* sealed_out = nullptr) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    auto sealed = media::seal_file(bytes, "p.png");
    EXPECT_TRUE(sealed);
    if (sealed_out) *sealed_out = sealed->sealed;
    // Nothing is uploaded here, so the blob id and the type are filled in by hand to make the
    // reference acceptable.
    sealed->ref.blob = std::string(32, 'b');
    sealed->ref.mime = "image/png";
    return sealed->ref;
  }
  // The same, its file where the group's photo lies.
  proto::FileRef photo_on_disk(const std::string& text) {
    std::vector<std::uint8_t> sealed;
    auto ref = sealed_ref(text, &sealed);
    // The bytes on disk and the returned reference come from the same sealing, so the file opens
    // with that reference.
    EXPECT_TRUE(media::replace_file(photo_file(), sealed));
    return ref;
  }
  void keep_with_photo(const proto::GroupState& state, const proto::FileRef& ref) {
    keep(state);
    auto c = record();
    // The record claims a local file, which is true only when the caller has put one in place
    // first.
    c.avatar = store::Attachment{ref, true};
    ASSERT_TRUE(store::save_contact(store(), c));
  }
  Result<void> apply_photo(std::optional<proto::FileRef> ref) {
    auto state = group_of({});
    state.avatar = std::move(ref);
    // This goes past the rule check with an empty change list and the version left at 1, so the
    // photo is the only thing that a test varies.
    return run(*client_, apply_group_state(groups(), state, me(), {}, 5'000));
  }
};

TEST_F(GroupPhotoTest, PhotoOutsideTheLimitsIsRemovedWithItsFile) {
  struct Row {
    const char* proves;
    std::uint64_t size;
    std::string mime;
    std::size_t blob_chars;
    bool kept;
  };
  const Row rows[] = {
      {"exactly 5,242,880 bytes is taken", 5'242'880, "image/png", 32, true},
      {"one byte more is none", 5'242'881, "image/png", 32, false},
      {"a type other than an image is none", 10, "text/plain", 32, false},
      {"a reference the file check refuses is none", 10, "image/png", 5, false},
  };
  for (const auto& row : rows) {
    // Record and file are set up again for each row, because a refused photo deletes the file and
    // would leave the next row nothing to lose.
    keep_with_photo(group_of({}), photo_on_disk("old"));
    auto next = sealed_ref("new");
    // Only the reference is altered, not the sealed bytes, so it is the size stated in the
    // reference that gets judged.
    next.size = row.size;
    next.mime = row.mime;
    next.blob = std::string(row.blob_chars, 'c');
    ASSERT_TRUE(apply_photo(next)) << row.proves;
    const auto stored = record();
    // An assertion and not an expectation, since the lines below read the avatar when one is
    // expected.
    ASSERT_EQ(stored.avatar.has_value(), row.kept) << row.proves;
    if (row.kept) {
      EXPECT_EQ(stored.avatar->r.sha256, next.sha256) << row.proves;
    }
    // A photo taken over keeps the old file until its own arrives.
    EXPECT_EQ(std::filesystem::exists(photo_file()), row.kept) << row.proves;
  }
}

TEST_F(GroupPhotoTest, SamePhotoKeepsTheRecordAndAFileThatOpensIsLocal) {
  const auto ref = photo_on_disk("photo");
  // Not stored yet: the file already there opens with it, so nothing is downloaded.
  ASSERT_TRUE(apply_photo(ref));
  ASSERT_TRUE(record().avatar);
  // No record was kept beforehand, so this mark can only come from trying the file on disk against
  // the reference.
  EXPECT_TRUE(record().avatar->local);
  // The same photo again leaves the record as it is, even once its file is gone.
  std::filesystem::remove(photo_file());
  // With an unchanged reference the file isn't looked at again; if it were, the mark would now
  // turn false.
  ASSERT_TRUE(apply_photo(ref));
  EXPECT_TRUE(record().avatar->local);
}

TEST_F(GroupPhotoTest, NewPhotoWithoutItsFileIsDownloaded) {
  // The capture has to exist before the state is applied, or the line of a download that fails
  // quickly could be missed.
  LineCapture lines(people::log());
  // Applying succeeds even though the download can't: the download runs on by itself, which is why
  // its log line is waited for below.
  ASSERT_TRUE(apply_photo(sealed_ref("photo")));
  EXPECT_FALSE(record().avatar->local);
  // Offline, the download that started fails and says so.
  EXPECT_TRUE(eventually([&] { return lines.holds("grup fotoğrafı indirilemedi"); }));
}

}  // namespace
}  // namespace lumbrio::client::testing
