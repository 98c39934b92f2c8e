// Deleting messages and clearing chats on an offline account: what changes
// in the store and the files folder, what is told, and what is queued.
#include "apps/desktop/client/edits/deletes.h"

#include "apps/desktop/client/edits/tests/edits_fixture.h"
#include "apps/desktop/client/media/files_folder.h"

#include <filesystem>
#include <fstream>

namespace lumbrio::client::testing {
namespace {

namespace pl = proto::payload;

const std::string OWN1 = "00000000000000000000000000000001";
const std::string OWN2 = "00000000000000000000000000000002";
const std::string THEIRS = "00000000000000000000000000000003";

class DeletesTest : public EditsTest {
 protected:
  Result<void> del(const std::string& conv, std::vector<std::string> ids, bool everyone) {
    return run(*client_, edits::delete_messages(messaging(), conv, std::move(ids), everyone));
  }
  Result<void> clear(const std::string& conv, bool everyone, bool remove) {
    return run(*client_, edits::clear_chat(messaging(), conv, everyone, remove));
  }
  // A stored message with a file in the folder.
  std::filesystem::path with_file(store::ChatMessage& m) {
    // Only the record passed in changes, and the caller still has to save it. The file on disk is
    // named by the id plus ".bin", so the id must be set before this call.
    m.kind = "file";
    m.file.emplace();
    m.file->local = true;
    const std::filesystem::path path = media::files_folder(client_->profile_dir) / (m.id + ".bin");
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "sealed";
    return path;
  }
};

// The list mixes own, received and unknown ids. Neither the received nor the unknown one makes the
// call fail; they are left out of the marking and of the queued Delete, which names OWN1 and OWN2
// in the order given.
TEST_F(DeletesTest, ForEveryoneInAOneToOneChatMarksOnlyOwnMessages) {
  auto own1 = message(OWN1, PEER, true);
  const auto file = with_file(own1);
  own1.reactions[PEER] = "👍";
  save(own1);
  save(message(OWN2, PEER, true, 11));
  save(message(THEIRS, PEER, false, 12));
  ASSERT_TRUE(del(PEER, {THEIRS, OWN1, "missing", OWN2}, true));

  for (const auto& id : {OWN1, OWN2}) {
    const auto m = *stored(id);
    EXPECT_TRUE(m.deleted) << id;
    EXPECT_EQ(m.deleted_by, me()) << id;
    EXPECT_TRUE(m.body.empty()) << id;
    EXPECT_FALSE(m.file) << id;
    EXPECT_TRUE(m.reactions.empty()) << id;
  }
  EXPECT_FALSE(std::filesystem::exists(file));
  // The whole record is compared with a freshly built one, so a change to any compared field would
  // show, not just the deleted flag.
  EXPECT_EQ(*stored(THEIRS), message(THEIRS, PEER, false, 12)) << "a received message stays as it was";
  EXPECT_EQ(events_named("msgupdate"), 2u);
  const auto queued = rows();
  ASSERT_EQ(queued.size(), 1u);
  // A one-to-one row needs no recipients list, unlike the group rows in the next test.
  EXPECT_FALSE(queued[0].second.recipients);
  EXPECT_EQ(std::get<pl::Delete>(queued[0].second.payload), (pl::Delete{PEER, {OWN1, OWN2}}));
}

TEST_F(DeletesTest, AGroupAdminNeedsTheDeleteRight) {
  proto::AdminRights no_delete;
  no_delete.members = true;
  // In the first round the admin has no explicit rights, which counts as holding all of them. In
  // the second the rights are set with only members switched on, so deleting other people's
  // messages is off while the user's own can still be deleted.
  for (const bool may_delete : {true, false}) {
    auto self = member(me(), true);
    if (!may_delete) self.rights = no_delete;
    group({self, member(PEER)});
    const std::string suffix = may_delete ? "a" : "b";
    // 31 equal digits plus the suffix give a 32-character id. The suffix differs per round, so the
    // second round does not meet messages already marked by the first.
    const std::string own(31, '1'), theirs(31, '2'), system(31, '3'), call(31, '4');
    save(message(own + suffix, GROUP, true));
    save(message(theirs + suffix, GROUP, false));
    auto sys = message(system + suffix, GROUP, false);
    sys.kind = "system";
    save(sys);
    auto c = message(call + suffix, GROUP, true);
    c.kind = "call";
    save(c);
    ASSERT_TRUE(del(GROUP, {own + suffix, theirs + suffix, system + suffix, call + suffix}, true));
    EXPECT_TRUE(stored(own + suffix)->deleted);
    EXPECT_EQ(stored(theirs + suffix)->deleted, may_delete);
    EXPECT_FALSE(stored(system + suffix)->deleted);
    EXPECT_FALSE(stored(call + suffix)->deleted);
    // The outbox keeps the row of the first round, so only the last one belongs to this round.
    const auto last = rows().back().second;
    // The user's own id is among the recipients as well, although the Delete comes from this
    // account.
    EXPECT_EQ(last.recipients, (std::vector<std::string>{PEER, me()}));
    // With the right, the own and the received message go out, which makes 2 ids; without it only
    // the own one does. The system line and the call count in neither round, even though the call
    // is the user's own.
    EXPECT_EQ(std::get<pl::Delete>(last.payload).ids.size(), may_delete ? 2u : 1u);
  }
}

TEST_F(DeletesTest, NothingDeletableQueuesNothingButRefreshesTheLine) {
  save(message(THEIRS, PEER, false));
  ASSERT_TRUE(del(PEER, {THEIRS}, true));
  EXPECT_TRUE(rows().empty());
  // The contact event is expected even though no message changed: the preview is rebuilt from what
  // is stored, here the body of the received message.
  EXPECT_TRUE(events_->log.wait_count([](const Event& e) { return e.name == "contact"; }));
  EXPECT_EQ((**store::load_contact(store(), PEER)).last_body, "body " + THEIRS);
}

TEST_F(DeletesTest, ForTheUserRemovesRowsAndOnlyFilesTheirIdsName) {
  auto own = message(OWN1, PEER, true);
  const auto file = with_file(own);
  save(own);
  // A peer's id that would name the user's own photo.
  const auto avatar = media::files_folder(client_->profile_dir) / "avatar-me.bin";
  // The folder exists at this point because with_file created it above for the first message.
  std::ofstream(avatar) << "photo";
  auto hostile = message("avatar-me", PEER, false);
  hostile.kind = "file";
  hostile.file.emplace();
  hostile.file->local = true;
  save(hostile);
  // The record claims a local file, and its id plus ".bin" gives exactly the path of the photo.
  // The row has to go and the photo has to stay, while the file of OWN1 is removed with its row.
  ASSERT_TRUE(del(PEER, {OWN1, "avatar-me"}, false));
  EXPECT_FALSE(stored(OWN1));
  EXPECT_FALSE(stored("avatar-me"));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(std::filesystem::exists(avatar));
  EXPECT_TRUE(rows().empty());
}

// The refused call comes first, and the message is looked up straight after it, so a clear that
// deleted before checking would be caught. The same chat is then cleared for the user alone, which
// works and queues nothing.
TEST_F(DeletesTest, ClearingForEveryoneInAGroupIsRefusedBeforeAnyChange) {
  group({member(me()), member(PEER)});
  save(message(OWN1, GROUP, true));
  auto refused = clear(GROUP, true, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "grup sohbeti yalnızca senden temizlenebilir");
  EXPECT_TRUE(stored(OWN1));
  ASSERT_TRUE(clear(GROUP, false, false));
  EXPECT_FALSE(stored(OWN1));
  EXPECT_TRUE(rows().empty());
}

TEST_F(DeletesTest, ClearingForEveryoneQueuesAndClearsWithTheFiles) {
  // The clock must be set before the clear, because its time travels in the queued ClearChat; both
  // messages of the chat, at 10 and 99, lie before it.
  clock_->set_wall(5'000'000);
  auto own = message(OWN1, PEER, true);
  const auto file = with_file(own);
  save(own);
  save(message(THEIRS, PEER, false, 99));
  save(message(OWN2, "u-other", true));
  // Each field checked below starts with a value the clear has to reset, so an untouched field
  // cannot pass by its default.
  store::Contact c;
  c.user_id = PEER;
  c.last_body = "eski";
  c.last_ts = 99;
  c.pinned_at = 7;
  c.archived = true;
  c.marked_unread = true;
  c.unread_ids = {THEIRS};
  save(c);
  ASSERT_TRUE(clear(PEER, true, true));
  EXPECT_FALSE(stored(OWN1));
  EXPECT_FALSE(stored(THEIRS));
  EXPECT_TRUE(stored(OWN2)) << "another conversation stays";
  EXPECT_FALSE(std::filesystem::exists(file));
  // The outer dereference opens the Result and the inner one the optional: the contact record must
  // still exist after the clear, with its fields reset.
  const auto after = **store::load_contact(store(), PEER);
  EXPECT_FALSE(after.last_body);
  EXPECT_EQ(after.last_ts, 0);
  EXPECT_EQ(after.pinned_at, 0);
  EXPECT_FALSE(after.archived);
  EXPECT_FALSE(after.marked_unread);
  EXPECT_TRUE(after.unread_ids.empty());
  const auto queued = rows();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(std::get<pl::ClearChat>(queued[0].second.payload), (pl::ClearChat{PEER, 5'000'000, true}));
  EXPECT_TRUE(events_->log.wait_count(
      [](const Event& e) { return e.name == "convcleared" && e.payload == "{\"conv\":\"u-peer\"}"; }));
}

TEST_F(DeletesTest, ALocalClearUpToATimeKeepsNewerMessagesInThePreview) {
  save(message(OWN1, PEER, true, 10));
  save(message(OWN2, PEER, true, 20));
  // The limit is inclusive: clearing up to 10 removes the message stamped 10, and the one at 20
  // stays and becomes the preview.
  ASSERT_TRUE(run(*client_, edits::clear_conversation_local(*client_, PEER, 10, false)));
  EXPECT_FALSE(stored(OWN1));
  EXPECT_TRUE(stored(OWN2));
  EXPECT_EQ((**store::load_contact(store(), PEER)).last_body, "body " + OWN2);
}

}  // namespace
}  // namespace lumbrio::client::testing
