// Sending stickers through the test server: the blob reused for 20 days, the
// chat with oneself, timers, recents, a sticker removed while it uploads, and
// a message that cannot be queued.
#include "apps/desktop/client/stickers/send_sticker.h"

#include "apps/desktop/client/messaging/tests/recording_device.h"
#include "apps/desktop/client/stickers/tests/sticker_fixture.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/outbox.h"
#include "apps/desktop/store/sqlite.h"

#include <algorithm>

namespace lumbrio::client::testing {
namespace {

// Sends go through a test server, and the receiving side is judged by the file payloads in the
// other device's inbox.
class SendStickerTest : public DevicesTest {
 protected:
  Result<store::ChatMessage> send(Device& from, const std::string& conv, const std::string& id) {
    return run(*from.client, stickers::send_sticker(sticker_states(*this, *from.client), conv, id, std::nullopt));
  }
  static std::vector<proto::payload::File> files_in(const Device& d) {
    std::vector<proto::payload::File> files;
    for (const auto& p : d.inbox->entries())
      if (const auto* f = std::get_if<proto::payload::File>(&p)) files.push_back(*f);
    return files;
  }
  // Waits for n file payloads, since delivery goes on after a send has returned.
  static bool has_files(const Device& d, std::size_t n) {
    return d.inbox->wait_count([](const proto::Payload& p) { return std::holds_alternative<proto::payload::File>(p); }, n);
  }
};

// The clock is set by hand to both sides of the limit: 1'728'000'000 ms is 20 × 86,400,000; one
// millisecond less still reuses the blob, exactly that age uploads again. Uploads are counted as
// the difference from `puts`, so earlier requests do not matter.
TEST_F(SendStickerTest, TheBlobIsReusedForTwentyDays) {
  Device& a = device("a");
  Device& b = device("b");
  const std::string id = add_png(*this, *a.client);
  const std::size_t puts = server_.received("blob_put");
  auto first = send(a, b.user(), id);
  ASSERT_TRUE(first) << first.error().text();
  // The command answers once the message is queued, before its delivery is confirmed, hence
  // "sending".
  EXPECT_EQ(first->status, "sending");
  EXPECT_EQ(first->kind, "file");
  EXPECT_TRUE(first->file->local);
  // Recorded at the upload, this is the time the blob's age is measured from.
  const std::int64_t uploaded = library_of(*a.client).packs.at(0).items.at(0).uploaded_at;
  EXPECT_EQ(uploaded, clock_->now_ms());
  ASSERT_TRUE(send(a, b.user(), id));
  EXPECT_EQ(server_.received("blob_put") - puts, 1u) << "uploaded once";

  clock_->set_wall(uploaded + stickers::STICKER_REUPLOAD_AGE_MS - 1);
  ASSERT_TRUE(send(a, b.user(), id));
  EXPECT_EQ(server_.received("blob_put") - puts, 1u);
  clock_->set_wall(uploaded + stickers::STICKER_REUPLOAD_AGE_MS);
  ASSERT_TRUE(send(a, b.user(), id));
  EXPECT_EQ(server_.received("blob_put") - puts, 2u) << "exactly 20 days later it goes up again";

  ASSERT_TRUE(has_files(b, 4));
  const auto files = files_in(b);
  EXPECT_EQ(files[0].id, first->id);
  EXPECT_TRUE(files[0].file.sticker);
  // The third send still has the first one's blob; the fourth, after the new upload, has another.
  EXPECT_EQ(files[0].file.blob, files[2].file.blob);
  EXPECT_NE(files[2].file.blob, files[3].file.blob);
  EXPECT_FALSE(files[0].ttl);
  // The sealed file is copied under the message's id, so the message has a file of its own beside
  // the sticker's.
  EXPECT_TRUE(std::filesystem::exists(*media::attachment_file_path(a.client->profile_dir, first->id)));
  EXPECT_EQ(library_of(*a.client).recents, std::vector<std::string>{id});
  // The sender gets the message as the command's answer; no "message" event may report it again.
  for (const auto& e : a.events->log.entries()) EXPECT_NE(e.name, "message");
}

TEST_F(SendStickerTest, ATimerGivesTheExpiryAndTtl) {
  Device& a = device("a");
  Device& b = device("b");
  store::Contact peer;
  peer.user_id = b.user();
  // In seconds: the stored message expires at ts + 3600 × 1000 ms, while the peer's payload
  // carries the plain 3600.
  peer.disappear = 3600;
  ASSERT_TRUE(store::save_contact(*a.client->store, peer));
  auto sent = send(a, b.user(), add_png(*this, *a.client));
  ASSERT_TRUE(sent) << sent.error().text();
  EXPECT_EQ(sent->expires_at, sent->ts + 3'600'000);
  ASSERT_TRUE(has_files(b, 1));
  EXPECT_EQ(files_in(b).at(0).ttl, 3600u);
}

// 31 stickers meet a limit of 30 recents: the newest is in front, ids[0] has dropped out and
// ids[1] is last. Sending ids[10] again moves it to the front, leaving 30 entries and no second
// copy.
TEST_F(SendStickerTest, TheChatWithOneselfUploadsAndQueuesNothing) {
  Device& a = device("a");
  const std::size_t puts = server_.received("blob_put");
  std::vector<std::string> ids;
  for (int i = 0; i < 31; ++i) ids.push_back(add_png(*this, *a.client, "gifs"));
  for (const auto& id : ids) {
    auto sent = send(a, a.user(), id);
    ASSERT_TRUE(sent) << sent.error().text();
    EXPECT_EQ(sent->status, "sent");
  }
  EXPECT_EQ(server_.received("blob_put"), puts);
  EXPECT_TRUE(store::outbox_load(*a.client->store)->items.empty());
  auto recents = library_of(*a.client).recents;
  ASSERT_EQ(recents.size(), 30u);
  EXPECT_EQ(recents.front(), ids.back());
  EXPECT_EQ(recents.back(), ids[1]);

  ASSERT_TRUE(send(a, a.user(), ids[10]));
  recents = library_of(*a.client).recents;
  ASSERT_EQ(recents.size(), 30u);
  EXPECT_EQ(recents.front(), ids[10]);
  EXPECT_EQ(std::count(recents.begin(), recents.end(), ids[10]), 1);
}

TEST_F(SendStickerTest, AStickerRemovedWhileItUploadsIsNotSent) {
  Device& a = device("a");
  Device& b = device("b");
  const std::string id = add_png(*this, *a.client);
  // The held upload stops the send between finding the sticker and recording its blob; the wait
  // below makes sure it got that far before the library changes.
  server_.set_request_fault("blob_put", testserver::RequestFault::held);
  auto sending = start(*a.client, stickers::send_sticker(sticker_states(*this, *a.client), b.user(), id, std::nullopt));
  ASSERT_TRUE(server_.wait_until([&] { return server_.received("blob_put") >= 1; }));
  // Stands in for another command's change, which can land here because no upload runs under the
  // library lock.
  store::Lib lib = library_of(*a.client);
  lib.packs.at(0).items.clear();
  ASSERT_TRUE(store::save_sticker_library(*a.client->store, lib));
  // Lifted before the release, so no later upload is held again.
  server_.set_request_fault("blob_put", testserver::RequestFault::none);
  server_.release_held();
  auto sent = sending.get();
  EXPECT_EQ(sent ? "sent" : sent.error().text(), "çıkartma silinmiş");
  // Recording the finished upload must not bring the removed sticker back.
  EXPECT_EQ(store::find_sticker(library_of(*a.client), id), nullptr);
  EXPECT_TRUE(store::load_messages_before(*a.client->store, b.user(), std::nullopt, 10)->empty());
}

TEST_F(SendStickerTest, AMessageThatCannotBeQueuedIsNotStored) {
  Device& a = device("a");
  Device& b = device("b");
  const std::string id = add_png(*this, *a.client);
  {
    // The block ends this lock before the send, which works on the same store. The trigger then
    // makes the insert of the outbox row fail.
    auto locked = a.client->store->lock();
    ASSERT_TRUE(store::sqlite::run(locked.conn(),
                                   "CREATE TRIGGER no_rows BEFORE INSERT ON outbox BEGIN SELECT RAISE(FAIL, 'dolu'); END"));
  }
  auto sent = send(a, b.user(), id);
  ASSERT_FALSE(sent);
  // Message and outbox row stand or fall together: the failed insert leaves no message behind.
  EXPECT_TRUE(store::load_messages_before(*a.client->store, b.user(), std::nullopt, 10)->empty());
  auto conv = store::load_contact(*a.client->store, b.user());
  // Either no contact row exists, or it has no last message body.
  EXPECT_TRUE(conv && (!*conv || !(*conv)->last_body)) << "no chat-list line for a message that is not there";
}

}  // namespace
}  // namespace lumbrio::client::testing
