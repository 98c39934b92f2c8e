// File names in the files folder, the pending-upload list under concurrent
// changes, and the scan after an account box restore.
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/missing_files.h"
#include "apps/desktop/client/media/pending_uploads.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/sealing.h"
#include "tests/support/temp_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

namespace lumbrio::client::media {
namespace {

// The one shape of id that names an attachment or sticker file. Tests below vary it slightly to
// get ids that must be refused.
const std::string HEX_ID = "0123456789abcdef0123456789abcdef";

class FilesFolderTest : public store::testing::TempProfile {
 protected:
  std::filesystem::path dir() const { return folder_; }
};

// Ids become part of a file name, so a separator or a reserved name in one could point at another
// file. Attachments and stickers must agree on every id, and the "stk-" prefix keeps the two kinds
// apart when they share one.
TEST_F(FilesFolderTest, OnlyOurOwnIdFormNamesAnAttachmentOrSticker) {
  struct Case {
    std::string id;
    bool named;
    const char* proves;
  };
  const Case cases[] = {
      {HEX_ID, true, "32 lower-case hex digits"},
      {"avatar-me", false, "a peer id that would name the user's own photo"},
      {"ab/d-1", false, "a slash"},
      {"..\\x", false, "a backslash"},
      {"c:x", false, "a colon"},
      {"0123456789ABCDEF0123456789ABCDEF", false, "upper-case hex"},
      {HEX_ID + "0", false, "33 digits"},
      {"", false, "empty"},
  };
  for (const Case& c : cases) {
    auto attachment = attachment_file_path(dir(), c.id);
    auto sticker = sticker_file_path(dir(), c.id);
    ASSERT_EQ(attachment.has_value(), c.named) << c.proves;
    ASSERT_EQ(sticker.has_value(), c.named) << c.proves;
    if (c.named) {
      EXPECT_EQ(*attachment, dir() / "files" / (c.id + ".bin"));
      EXPECT_EQ(*sticker, dir() / "files" / ("stk-" + c.id + ".bin"));
    } else {
      EXPECT_EQ(attachment.error().text(), "dosya yok") << c.proves;
    }
  }
}

TEST_F(FilesFolderTest, PhotosAndStoriesGetNamesNoPeerIdCanCollideWith) {
  store::Store& store = open();
  // No user id means the user's own photo, which has a fixed name.
  EXPECT_EQ(avatar_file_path(store, dir(), std::nullopt), dir() / "files" / "avatar-me.bin");
  // The expected tag is computed here from "f:" and the user id, so a change of prefix or key in
  // the naming fails the test. Photos already on disk would no longer be found under such a
  // change.
  const std::string tag = store::record_tag(store.tag_key(), "f:u1");
  EXPECT_EQ(avatar_file_path(store, dir(), "u1"), dir() / "files" / ("avatar-" + tag + ".bin"));
  // A peer whose id is literally "me" gets a tag in the name and so misses the user's own photo.
  EXPECT_NE(avatar_file_path(store, dir(), "me"), avatar_file_path(store, dir(), std::nullopt));

  // An id of the 32-digit hex form is used as it stands; the ids below are replaced by something
  // derived from them.
  EXPECT_EQ(story_file_path(store, dir(), HEX_ID), dir() / "files" / ("story-" + HEX_ID + ".bin"));
  const auto slashed = story_file_path(store, dir(), "ab/d-1");
  const auto plain = story_file_path(store, dir(), "abd1");
  EXPECT_NE(slashed, plain) << "ids that only differ in punctuation keep apart";
  EXPECT_EQ(slashed.parent_path(), dir() / "files");
  // The replacement is 32 characters long, as a hex id is, so the whole name has 10 + 32 = 42
  // characters.
  EXPECT_EQ(slashed.filename().string().size(), std::string("story-.bin").size() + 32);
  EXPECT_NE(story_file_path(store, dir(), HEX_ID + "-"), story_file_path(store, dir(), HEX_ID))
      << "a peer's \"<own story id>-\" names another file";
}

TEST_F(FilesFolderTest, ConcurrentAddsAndRemovesKeepEveryId) {
  store::Store& store = open();
  PendingUploads pending;
  // "gone" is stored twice, so one removal has to take out more than the first match. "keep" is
  // never touched and must survive.
  ASSERT_TRUE(store::kv_set_pending_uploads(store, {"gone", "keep", "gone"}));
  constexpr int THREADS = 4;
  constexpr int PER_THREAD = 20;
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < PER_THREAD; ++i) {
        // The threads share one PendingUploads and one store. If two changes read the same list
        // and each wrote its own version, one id would be lost and the count below would fall
        // short.
        ASSERT_TRUE(pending.change(store, "m" + std::to_string(t) + "-" + std::to_string(i), PendingUploads::Change::add));
        // Each thread removes "gone" at a different step. Once the first removal is through, the
        // others find nothing and must still succeed.
        if (i == t) {
          ASSERT_TRUE(pending.change(store, "gone", PendingUploads::Change::remove));
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  auto ids = store::kv_get_pending_uploads(store);
  ASSERT_TRUE(ids && *ids);
  std::vector<std::string> list = **ids;
  // "keep" plus 4 × 20 added ids makes 81.
  EXPECT_EQ(list.size(), 1u + THREADS * PER_THREAD);
  EXPECT_EQ(std::count(list.begin(), list.end(), "gone"), 0) << "every occurrence removed";
  EXPECT_EQ(std::count(list.begin(), list.end(), "keep"), 1);
  for (int t = 0; t < THREADS; ++t) {
    // Each thread's ids in the order it added them.
    std::vector<std::string> mine;
    std::copy_if(list.begin(), list.end(), std::back_inserter(mine),
                 [&](const std::string& id) { return id.starts_with("m" + std::to_string(t) + "-"); });
    ASSERT_EQ(mine.size(), static_cast<std::size_t>(PER_THREAD));
    // The order between threads is left open, but each thread's own ids must keep the order in
    // which they were added.
    for (int i = 0; i < PER_THREAD; ++i) EXPECT_EQ(mine[static_cast<std::size_t>(i)], "m" + std::to_string(t) + "-" + std::to_string(i));
  }
}

TEST_F(FilesFolderTest, AnUnreadableListIsNeverOverwritten) {
  store::Store& store = open();
  PendingUploads pending;
  const std::string garbage = "not a list";
  // Written as raw bytes under the list's key, past the setter that would have encoded a proper
  // list.
  ASSERT_TRUE(store::kv_put_bytes(store, store::kv_keys::PENDING_UPLOADS, store::as_bytes(garbage)));
  // Both changes must fail before writing. Treating the unreadable value as an empty list would
  // replace whatever it held.
  EXPECT_FALSE(pending.change(store, HEX_ID, PendingUploads::Change::add));
  EXPECT_FALSE(pending.change(store, HEX_ID, PendingUploads::Change::remove));
  auto stored = store::kv_get_bytes(store, store::kv_keys::PENDING_UPLOADS);
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->view(), garbage);
}

TEST_F(FilesFolderTest, ScanClearsTheMarkOfMissingFilesOnly) {
  store::Store& store = open();
  store::Contact contact;
  contact.user_id = "peer";
  ASSERT_TRUE(store::save_contact(store, contact));
  const std::string present = HEX_ID;
  const std::string missing = "fedcba9876543210fedcba9876543210";
  const std::string foreign = "avatar-me";  // a peer's id; its "file" would be the user's own photo
  const std::string remote = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
  std::filesystem::create_directories(dir() / "files");
  // The content is no real sealed file: the scan goes by the file's presence and does not open it.
  std::ofstream(dir() / "files" / (present + ".bin")) << "sealed";
  // This file does exist, so its mark can be cleared only because the id is not of the accepted
  // form.
  std::ofstream(dir() / "files" / (foreign + ".bin")) << "sealed";
  std::int64_t ts = 1;
  // Three messages start out marked local and one does not. The scan may clear marks but must not
  // set any, so `remote` stays unmarked.
  for (const auto& [id, local] : {std::pair{present, true}, {missing, true}, {foreign, true}, {remote, false}}) {
    store::ChatMessage m;
    m.id = id;
    m.conv = "peer";
    m.ts = ts++;
    m.kind = "file";
    m.file = store::Attachment{{}, local};
    ASSERT_TRUE(store::insert_message(store, m));
  }

  scan_missing_files(store, dir());

  const auto local_of = [&](const std::string& id) {
    auto m = store::load_message(store, id);
    return m && *m && (*m)->file && (*m)->file->local;
  };
  EXPECT_TRUE(local_of(present));
  EXPECT_FALSE(local_of(missing)) << "can be downloaded again";
  EXPECT_FALSE(local_of(foreign)) << "an id that names no file is never local";
  EXPECT_FALSE(local_of(remote));
  EXPECT_TRUE(std::filesystem::exists(dir() / "files" / (foreign + ".bin"))) << "nothing removed";
}

}  // namespace
}  // namespace lumbrio::client::media
