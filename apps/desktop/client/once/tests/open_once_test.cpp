// Opening a view-once photo: shown once through a window kept out of
// capture, then nothing here can open it again and the author is told; with
// this platform's protection (none) nothing is read at all.
#include "apps/desktop/client/once/open_once.h"

#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/messaging/message_id.h"
#include "apps/desktop/client/messaging/tests/recording_device.h"
#include "apps/desktop/client/session/capture_protection.h"
#include "apps/desktop/store/messages.h"

#include <filesystem>

namespace lumbrio::client::testing {
namespace {

const std::vector<std::uint8_t> PHOTO = {0xFF, 0xD8, 0xFF, 0xE0, 'f', 'o', 't', 'o'};

// Reports protection whatever set() was told, which takes a test past the first check of
// open_once.
class ProtectionOn final : public CaptureProtection {
 public:
  Result<void> set(bool) override { return {}; }
  bool active() const override { return true; }
};

messaging::SendStates states_of(Account& a) { return {*a.messaging, *a.people, *a.media}; }

// A view-once photo from `author` as the receiving side keeps it before it is
// downloaded; its sealed bytes wait on the server.
store::ChatMessage once_photo(testserver::TestServer& server, const std::string& author) {
  // Really sealed, because open_once decrypts the bytes with the description kept in the message.
  auto sealed = media::seal_file(PHOTO, "foto.jpg");
  EXPECT_TRUE(sealed);
  // The server names the blob only once it has the sealed bytes, so the id is added here, before
  // the description goes into the message.
  sealed->ref.blob = server.add_blob(sealed->sealed);
  store::ChatMessage m;
  m.id = messaging::new_message_id(system_random());
  // No sender is set, so open_once takes the conversation as the author and sends the "opened"
  // payload there.
  m.conv = author;
  m.ts = 1;
  m.status = "received";
  m.kind = "file";
  m.once = true;
  // Marked as not here, which makes sealed_bytes download the blob instead of reading a file.
  m.file = store::Attachment{sealed->ref, false};
  return m;
}

class OpenOnceTest : public DevicesTest {
 protected:
  Result<SecretBytes> open_once(Device& d, const std::string& id) {
    return run(*d.client, once::open_once(states_of(account(*d.client)), id));
  }
  std::optional<store::ChatMessage> stored(Device& d, const std::string& id) {
    return *store::load_message(*d.client->store, id);
  }
  // The photo `b` received from `a`, stored as it arrived.
  store::ChatMessage received_once(Device& a, Device& b) {
    auto m = once_photo(server_, a.user());
    // Put straight into the store of `b`; nothing is sent by `a` for it.
    EXPECT_TRUE(store::insert_message(*b.client->store, m));
    return m;
  }
};

TEST_F(OpenOnceTest, APhotoNeverDownloadedIsShownOnceAndLeavesNothing) {
  // In place before the devices are made; without it open_once would stop at its first check.
  capture_protection_ = std::make_shared<ProtectionOn>();
  Device& a = device("a");
  Device& b = device("b");
  const auto m = received_once(a, b);
  // Taken before the opening, so that only later requests count.
  const std::size_t gets = server_.received("blob_get");
  auto shown = open_once(b, m.id);
  ASSERT_TRUE(shown) << shown.error().text();
  EXPECT_TRUE(std::equal(shown->span().begin(), shown->span().end(), PHOTO.begin(), PHOTO.end()));
  // Asks for more requests than before without fixing how many a download takes.
  EXPECT_GT(server_.received("blob_get"), gets);

  const auto after = stored(b, m.id);
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->opened);
  EXPECT_FALSE(after->file) << "key and blob id are forgotten";
  EXPECT_FALSE(std::filesystem::exists(*media::attachment_file_path(b.client->profile_dir, m.id)));
  EXPECT_TRUE(b.events->log.wait_count([&](const Event& e) {
    return e.name == "msgupdate" && e.payload && e.payload->find(m.id) != std::string::npos;
  }));
  // open_once returns when the payload is queued, so its arrival is waited for. `to` is the
  // conversation as `b` has it, which is the id of `a`.
  EXPECT_TRUE(a.inbox->wait_count([&](const proto::Payload& p) {
    const auto* opened = std::get_if<proto::payload::Opened>(&p);
    return opened && opened->id == m.id && opened->to == a.user();
  })) << "the author learns it was opened";

  // The attachment is gone from the row as well, but check_openable tests `opened` first, so the
  // answer is this text and not the one for a missing file.
  auto again = open_once(b, m.id);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text(), "bu fotoğraf zaten açıldı");
}

TEST_F(OpenOnceTest, WithoutCaptureProtectionNothingIsReadOrChanged) {
  Device& a = device("a");
  Device& b = device("b");
  const auto m = received_once(a, b);
  const std::size_t gets = server_.received("blob_get");

  auto shown = open_once(b, m.id);
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error().text(), "ekran görüntüsü koruması açılamadı");
  // The same count as before shows that the refusal came ahead of any download.
  EXPECT_EQ(server_.received("blob_get"), gets);
  // The whole row is compared, so a change to any field would show, not just the opened mark or a
  // lost attachment.
  EXPECT_EQ(stored(b, m.id), m);
  // Turning protection on has to fail where there is none, while turning it off succeeds, as there
  // is nothing to undo.
  EXPECT_FALSE(unavailable_capture_protection()->set(true));
  EXPECT_TRUE(unavailable_capture_protection()->set(false));
}

// An offline account whose window is kept out of capture.
class OpenOnceRefusalTest : public ClientTest {
 protected:
  OpenOnceRefusalTest() {
    // With protection on, each refusal below comes from the checks on the message and not from the
    // capture check.
    capture_protection_ = std::make_shared<ProtectionOn>();
    register_offline("a");
    client_ = open("a");
  }
  store::Store& store() { return *client_->store; }
  void save(const store::ChatMessage& m) { ASSERT_TRUE(store::insert_message(store(), m)); }

  std::shared_ptr<Client> client_;
};

TEST_F(OpenOnceRefusalTest, RefusesWhatIsNoUnopenedReceivedPhoto) {
  // Would pass check_openable as it stands. Each case spoils one condition, so its error has a
  // single cause.
  store::ChatMessage base;
  base.conv = "u-peer";
  base.ts = 1;
  base.status = "received";
  base.kind = "file";
  base.once = true;
  base.file.emplace();
  // Needs no blob behind it, since each case is refused before the download.
  base.file->r.blob = "b1";
  // The first two share a text because check_openable tests both conditions in one step.
  const struct {
    const char* what;
    std::function<void(store::ChatMessage&)> shape;
    std::string error;
  } cases[] = {
      {"not view-once", [](store::ChatMessage& m) { m.once = false; }, "bu bir tek gösterimlik fotoğraf değil"},
      {"the user's own", [](store::ChatMessage& m) { m.from_me = true; }, "bu bir tek gösterimlik fotoğraf değil"},
      {"opened already", [](store::ChatMessage& m) { m.opened = true; }, "bu fotoğraf zaten açıldı"},
      {"without a file", [](store::ChatMessage& m) { m.file.reset(); }, "dosya yok"},
  };
  for (const auto& c : cases) {
    store::ChatMessage m = base;
    // A fresh id for each case, as all of them are stored in the same account.
    m.id = messaging::new_message_id(system_random());
    c.shape(m);
    save(m);
    auto shown = run(*client_, once::open_once(states_of(account(*client_)), m.id));
    ASSERT_FALSE(shown) << c.what;
    EXPECT_EQ(shown.error().text(), c.error) << c.what;
    // A refusal must neither mark the message opened nor drop its attachment.
    EXPECT_EQ(*store::load_message(store(), m.id), m) << c.what;
  }
  // Here the store finds no row at all, which check_openable tests before it looks at any field.
  auto missing = run(*client_, once::open_once(states_of(account(*client_)), "0123456789abcdef0123456789abcdef"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "mesaj yok");
}

}  // namespace
}  // namespace lumbrio::client::testing
