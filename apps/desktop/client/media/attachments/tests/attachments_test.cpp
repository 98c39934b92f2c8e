// Attachments: what prepare_files stores for its inputs on an offline
// account, and a photo fetched and read back through the test server.
#include "apps/desktop/client/media/attachments/attachments.h"

#include "apps/desktop/client/media/blob_transfer.h"

#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/media/tests/test_images.h"
#include "apps/desktop/client/messaging/tests/recording_device.h"
#include "apps/desktop/client/people/tests/offline_account.h"
#include "apps/desktop/store/base64.h"
#include "apps/desktop/store/sqlite.h"

#include <filesystem>
#include <fstream>

namespace lumbrio::client::testing {
namespace {

using media::FileDraft;
using media::VoiceNote;
using media::testing::Bytes;
using media::testing::bytes_of;

const std::string PEER = "u-peer";

// Gathers the three states of one account that the sending calls take together.
messaging::SendStates states_of(Account& a) { return {*a.messaging, *a.people, *a.media}; }

// Runs prepare_files on an account without a server, then looks at what it left in the store, in
// the files folder and in the upload list.
class PrepareFilesTest : public OfflineAccountTest {
 protected:
  // A draft only points at its bytes. A temporary passed in the call still lives long enough,
  // since run returns with the finished result before the full expression ends.
  Result<messaging::MessageView> prepare(FileDraft draft) {
    return run(*client_, media::prepare_files(states_of(account(*client_)), std::move(draft)));
  }
  // Dereferences both the result and the optional, so the id must be that of a stored message.
  store::ChatMessage stored(const std::string& id) { return **store::load_message(store(), id); }
  std::filesystem::path file_of(const std::string& id) { return *media::attachment_file_path(client_->profile_dir, id); }
  // A list that was never written reads as empty, so a test need not tell the two apart.
  std::vector<std::string> pending() { return store::kv_get_pending_uploads(store())->value_or(std::vector<std::string>{}); }
};

TEST_F(PrepareFilesTest, VoiceAndViewOnceInputsGiveTheStoredFile) {
  // The recording and the photo are named locals because the drafts in the table hold only spans
  // to them; temporaries would be gone before the loop runs.
  const auto noise = bytes_of("ses verisi");
  const std::string wave = "AAECAwQ=";
  const std::string long_wave(129, 'A');
  const auto photo = media::testing::jpeg_image(64, 48);
  const struct {
    const char* what;
    FileDraft draft;
    std::string mime;  // or "error: ..."
    std::optional<std::uint32_t> duration;
    std::optional<std::string> waveform;
    bool thumb;
  } cases[] = {
      {"an .ogg recording", {.conv = PEER, .name = "kayit.ogg", .bytes = noise, .voice = VoiceNote{1500, wave}},
       "audio/ogg", 1500, wave, false},
      {"upper-case .OGG", {.conv = PEER, .name = "kayit.OGG", .bytes = noise, .voice = VoiceNote{1, std::nullopt}},
       "audio/webm", 1, std::nullopt, false},
      {".webm, capped duration", {.conv = PEER, .name = "k.webm", .bytes = noise, .voice = VoiceNote{20'000'000, wave}},
       "audio/webm", 14'400'000, wave, false},
      {"a 129-character waveform is dropped",
       {.conv = PEER, .name = "k.ogg", .bytes = noise, .voice = VoiceNote{5, long_wave}}, "audio/ogg", 5, std::nullopt,
       false},
      {"a waveform that is not base64 is dropped",
       {.conv = PEER, .name = "k.ogg", .bytes = noise, .voice = VoiceNote{5, "@@@@"}}, "audio/ogg", 5, std::nullopt,
       false},
      {"view-once PDF", {.conv = PEER, .name = "a.pdf", .bytes = noise, .once = true},
       "error: tek gösterim yalnızca fotoğraf ve videoda kullanılabilir", std::nullopt, std::nullopt, false},
      {"view-once voice", {.conv = PEER, .name = "k.webm", .bytes = noise, .voice = VoiceNote{5}, .once = true},
       "error: tek gösterim yalnızca fotoğraf ve videoda kullanılabilir", std::nullopt, std::nullopt, false},
      {"a photo keeps its thumbnail", {.conv = PEER, .name = "p.jpg", .bytes = photo}, "image/jpeg", std::nullopt,
       std::nullopt, true},
      {"a view-once photo has none", {.conv = PEER, .name = "p.jpg", .bytes = photo, .once = true}, "image/jpeg",
       std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    auto made = prepare(c.draft);
    if (!made) {
      // The mime column doubles as the expected error. A draft that should be refused but is
      // stored fails too, as its real type is then compared with the "error: ..." text.
      EXPECT_EQ("error: " + made.error().text(), c.mime) << c.what;
      continue;
    }
    const auto m = stored(made->id);
    ASSERT_TRUE(m.file) << c.what;
    const proto::FileRef& ref = m.file->r;
    EXPECT_EQ(ref.mime, c.mime) << c.what;
    EXPECT_EQ(ref.voice, c.draft.voice.has_value()) << c.what;
    EXPECT_EQ(ref.duration_ms, c.duration) << c.what;
    EXPECT_EQ(ref.waveform, c.waveform) << c.what;
    // The last two rows use the same photo and differ in the once flag, so the missing thumbnail
    // can only come from view-once.
    EXPECT_EQ(ref.thumb.has_value(), c.thumb) << c.what;
    EXPECT_EQ(m.once, c.draft.once) << c.what;
  }
}

TEST_F(PrepareFilesTest, StoresSendingWithItsSealedFileAndPendingUpload) {
  const auto bytes = bytes_of("merhaba dosya");
  // The caption is 500 characters over the limit: it is cut to 4,000, and the message is still
  // sent.
  auto made = prepare({.conv = PEER, .name = "not.txt", .bytes = bytes, .caption = std::string(4500, 'c')});
  ASSERT_TRUE(made) << made.error().text();
  const auto m = stored(made->id);
  EXPECT_EQ(m.status, "sending");
  EXPECT_EQ(m.kind, "file");
  EXPECT_EQ(m.body, std::string(4000, 'c'));
  EXPECT_TRUE(m.file->local);
  EXPECT_TRUE(std::filesystem::exists(file_of(m.id)));
  EXPECT_EQ(pending(), std::vector<std::string>{m.id});
  // The chat-list line shows the file's name even though the message has a caption.
  EXPECT_EQ((**store::load_contact(store(), PEER)).last_body, "📎 not.txt");
  // The copy on disk is sealed, so getting the same text back proves both the sealing and the
  // decryption.
  auto read = run(*client_, media::read_attachment(*client_, m.id));
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(std::string(read->view()), "merhaba dosya");
}

// A conversation equal to the user's own id takes the self path: status sent at once and no
// pending upload, yet the sealed copy is kept so that the file can be opened.
TEST_F(PrepareFilesTest, TheChatWithOneselfIsSentAndNeverUploaded) {
  auto made = prepare({.conv = me(), .name = "kendime.txt", .bytes = bytes_of("x")});
  ASSERT_TRUE(made);
  EXPECT_EQ(stored(made->id).status, "sent");
  EXPECT_TRUE(std::filesystem::exists(file_of(made->id)));
  EXPECT_TRUE(pending().empty());
}

TEST_F(PrepareFilesTest, ATimerSetsTheExpiry) {
  store::Contact peer;
  peer.user_id = PEER;
  // The largest 32-bit value, in seconds. In milliseconds it is 4,294,967,295,000, which no longer
  // fits 32 bits, so a product taken before widening would show up as a wrong expiry.
  peer.disappear = 4'294'967'295u;
  save(peer);
  auto made = prepare({.conv = PEER, .name = "a.txt", .bytes = bytes_of("x")});
  ASSERT_TRUE(made);
  const auto m = stored(made->id);
  EXPECT_EQ(m.expires_at, m.ts + 4'294'967'295'000);
}

TEST_F(PrepareFilesTest, ARefusedConversationStoresNothing) {
  store::Contact blocked;
  blocked.user_id = PEER;
  blocked.blocked = true;
  save(blocked);
  auto made = prepare({.conv = PEER, .name = "a.txt", .bytes = bytes_of("x")});
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().text(), "engellediğin kişiye mesaj gönderemezsin");
  // Not even the folder exists, because the conversation is checked before anything is sealed or
  // written.
  EXPECT_FALSE(std::filesystem::exists(media::files_folder(client_->profile_dir)));
}

// Stored and listed for upload in one transaction: a file that cannot be
// listed leaves nothing behind, neither a message nothing would send nor its copy.
TEST_F(PrepareFilesTest, AFileThatCannotBeQueuedLeavesNothing) {
  // An upload list that cannot be read refuses the change.
  std::string not_a_list = "{}";
  // Valid JSON but an object where a list of ids is expected. The pending step therefore fails
  // inside the transaction, after the sealed copy has already been written.
  ASSERT_TRUE(store::kv_put_json(store(), store::kv_keys::PENDING_UPLOADS, not_a_list));
  auto made = prepare({.conv = PEER, .name = "a.txt", .bytes = bytes_of("x")});
  ASSERT_FALSE(made);
  EXPECT_TRUE(store::load_messages_before(store(), PEER, std::nullopt, 10)->empty());
  EXPECT_FALSE(*store::load_contact(store(), PEER)) << "no chat-list line either";
  const auto folder = media::files_folder(client_->profile_dir);
  // Either state passes: the folder was made for the copy and may stay, but it must hold nothing.
  EXPECT_TRUE(!std::filesystem::exists(folder) || std::filesystem::is_empty(folder)) << "its sealed copy is gone";
}

TEST_F(PrepareFilesTest, ReadingRefusesWhatIsNotHere) {
  store::ChatMessage m;
  m.id = "0123456789abcdef0123456789abcdef";
  m.conv = PEER;
  m.ts = 1;
  m.status = "received";
  m.kind = "file";
  // An attachment that is not local, which is how a received file looks before its download.
  m.file.emplace();
  save(m);
  // Same row with another id and no file, so that only the missing attachment can cause the second
  // error.
  store::ChatMessage text = m;
  text.id = "11111111111111111111111111111111";
  text.kind = "text";
  text.file.reset();
  save(text);
  const struct {
    std::string id;
    std::string error;
  } cases[] = {{m.id, "dosya henüz indirilmedi"}, {text.id, "dosya yok"}, {"nope", "mesaj yok"}};
  for (const auto& c : cases) {
    auto read = run(*client_, media::read_attachment(*client_, c.id));
    ASSERT_FALSE(read) << c.id;
    EXPECT_EQ(read.error().text(), c.error) << c.id;
  }
}

}  // namespace
}  // namespace lumbrio::client::testing

namespace lumbrio::client::testing {
namespace {

// Devices talking to one test server, for the paths that need a real upload and download.
class AttachmentTransferTest : public ClientTest {
 protected:
  AttachmentTransferTest() {
    // Both are far longer than a test takes, so no timer interferes with a transfer.
    timings_.idle = std::chrono::hours(24);
    timings_.ping_interval = std::chrono::hours(24);
    server_.start();
  }
  // The returned reference stays valid when a second device is added: the vector holds pointers,
  // so growing it moves those and not the devices.
  Device& device(const std::string& profile) {
    devices_.push_back(online_device(*this, server_, profile));
    return *devices_.back();
  }

  // Declared before the devices, so it is destroyed after them and they shut down while the server
  // still exists.
  testserver::TestServer server_;
  std::vector<std::unique_ptr<Device>> devices_;
};

TEST_F(AttachmentTransferTest, APhotoSentIsFetchedOnceAndReadBack) {
  Device& a = device("a");
  Device& b = device("b");
  const auto photo = media::testing::png_image(40, 30);
  auto made = run(*a.client, media::prepare_files(states_of(account(*a.client)),
                                                  {.conv = b.user(), .name = "foto.png", .bytes = photo}));
  ASSERT_TRUE(made) << made.error().text();
  // prepare_files returns before the upload is done, so the file's arrival at B has to be waited
  // for.
  ASSERT_TRUE(b.inbox->wait_count([](const proto::Payload& p) { return std::holds_alternative<proto::payload::File>(p); }));
  const auto inbox = b.inbox->entries();
  const auto found = std::find_if(inbox.begin(), inbox.end(),
                                  [](const proto::Payload& p) { return std::holds_alternative<proto::payload::File>(p); });
  const auto sent = std::get<proto::payload::File>(*found);
  EXPECT_EQ(sent.id, made->id);

  // B keeps the message as an incoming one would be kept: not yet local.
  store::ChatMessage m;
  m.id = sent.id;
  m.conv = a.user();
  m.ts = sent.ts;
  m.status = "received";
  m.kind = "file";
  m.file = store::Attachment{sent.file, false};
  ASSERT_TRUE(store::insert_message(*b.client->store, m));

  // A baseline, so that only the requests of the two downloads below are counted.
  const std::size_t gets_before = server_.received("blob_get");
  // Both are started before either result is awaited. Whether the second finds the first still
  // running or the file already local, it returns success without asking the server again.
  auto first = start(*b.client, b.client->hooks->download_attachment(*b.client, m.id));
  auto second = start(*b.client, b.client->hooks->download_attachment(*b.client, m.id));
  ASSERT_TRUE(first.get());
  ASSERT_TRUE(second.get());
  EXPECT_EQ(server_.received("blob_get") - gets_before, 1u) << "one piece, fetched once";
  EXPECT_TRUE((**store::load_message(*b.client->store, m.id)).file->local);
  // Waited for rather than checked once, since the event may reach the log after the download's
  // result.
  EXPECT_TRUE(b.events->log.wait_count([](const Event& e) { return e.name == "msgupdate"; }));

  auto read = run(*b.client, media::read_attachment(*b.client, m.id));
  ASSERT_TRUE(read) << read.error().text();
  // The form with both ends also compares the lengths, so a truncated or padded file fails.
  EXPECT_TRUE(std::equal(read->span().begin(), read->span().end(), photo.begin(), photo.end()));
}

// The upload and the download themselves succeed; the refusal comes from decrypt_file, which runs
// before the file is written and before the row is marked. So there is neither a copy nor a local
// flag.
TEST_F(AttachmentTransferTest, AFileWhoseDigestDiffersIsNotKept) {
  Device& a = device("a");
  const auto bytes = bytes_of("içerik");
  auto up = run(*a.client, media::upload_blob(*a.client, bytes, std::nullopt));
  ASSERT_TRUE(up);
  store::ChatMessage m;
  m.id = "0123456789abcdef0123456789abcdef";
  m.conv = "u-x";
  m.ts = 1;
  m.status = "received";
  m.kind = "file";
  m.file.emplace();
  m.file->r.blob = *up;
  // A well-formed digest, 64 digits long, that is not the one of the uploaded bytes.
  m.file->r.sha256 = std::string(64, '0');
  ASSERT_TRUE(store::insert_message(*a.client->store, m));
  auto got = run(*a.client, a.client->hooks->download_attachment(*a.client, m.id));
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().text(), "dosya bozuk veya değiştirilmiş");
  EXPECT_FALSE((**store::load_message(*a.client->store, m.id)).file->local);
  EXPECT_FALSE(std::filesystem::exists(*media::attachment_file_path(a.client->profile_dir, m.id)));
}


// A peer's sticker is what its bytes are: typed and sized by them, or, when
// they are no picture that may be drawn, the message goes with its file.
TEST_F(AttachmentTransferTest, AStickerIsTypedByItsBytesOrDropped) {
  // A only uploads the blobs. B's rows are inserted by hand, so each can claim a type and size
  // that its bytes do not have.
  Device& a = device("a");
  Device& b = device("b");
  auto truncated = media::testing::webp_image(20, 20);
  // Keeps the first 20 bytes, so the beginning of a WebP is there but not the whole picture.
  truncated.resize(20);
  const struct {
    std::string what;
    Bytes bytes;
    std::string error;  // empty: kept
    // The defaults let the refused rows leave out type and width, which are checked only for a
    // kept sticker.
    std::string mime = {};
    std::uint32_t width = 0;
  } cases[] = {
      {"WebP bytes named .png", media::testing::webp_image(24, 16), "", "image/webp", 24},
      {"a text named .png", bytes_of("<html>merhaba</html>"), "yalnızca PNG, WebP, GIF veya JPEG"},
      {"50000 × 50000 pixels", media::testing::png_header_only(50000, 50000), "çıkartma çok büyük"},
      {"a WebP cut short", truncated, "geçersiz çıkartma"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Every case is sealed under the same .png name, so a different type in the result can only
    // come from the bytes.
    auto sealed = media::seal_file(c.bytes, "kedi.png");
    ASSERT_TRUE(sealed) << c.what;
    auto blob = run(*a.client, media::upload_blob(*a.client, sealed->sealed, std::nullopt));
    ASSERT_TRUE(blob) << c.what;
    store::ChatMessage m;
    // Pads the counter to 32 characters: the first case gets 31 zeros and a 1. This holds while
    // there are fewer than ten cases.
    m.id = std::string(31, '0') + std::to_string(++n);
    m.conv = a.user();
    m.ts = n;
    m.status = "received";
    m.kind = "file";
    m.file = store::Attachment{sealed->ref, false};
    m.file->r.blob = *blob;
    m.file->r.sticker = true;
    // A size the sender claims. The kept sticker is 24 wide, so finding 24 in the row shows that
    // the claim was replaced.
    m.file->r.width = 512;
    m.file->r.height = 512;
    ASSERT_TRUE(store::insert_message(*b.client->store, m));

    auto got = run(*b.client, b.client->hooks->download_attachment(*b.client, m.id));
    // Empty when the message was dropped, so it is dereferenced only after the check that it is
    // there.
    const auto kept = *store::load_message(*b.client->store, m.id);
    const bool file_left = std::filesystem::exists(*media::attachment_file_path(b.client->profile_dir, m.id));
    if (!c.error.empty()) {
      ASSERT_FALSE(got) << c.what;
      EXPECT_EQ(got.error().text(), c.error) << c.what;
      EXPECT_FALSE(kept) << c.what << ": the message is gone";
      EXPECT_FALSE(file_left) << c.what;
      // The log also holds the events of earlier cases, so the payload must contain this message's
      // id.
      EXPECT_TRUE(b.events->log.wait_count([&](const Event& e) {
        return e.name == "msgremoved" && e.payload && e.payload->find(m.id) != std::string::npos;
      })) << c.what;
      continue;
    }
    ASSERT_TRUE(got) << c.what << ": " << got.error().text();
    ASSERT_TRUE(kept) << c.what;
    EXPECT_TRUE(kept->file->local) << c.what;
    EXPECT_EQ(kept->file->r.mime, c.mime) << c.what;
    EXPECT_EQ(kept->file->r.width, c.width) << c.what;
    EXPECT_TRUE(file_left) << c.what;
  }
}

}  // namespace
}  // namespace lumbrio::client::testing
