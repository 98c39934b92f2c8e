// Forwarding on an offline account: what the copy keeps of each kind of
// message, where its file comes from, and what cannot be forwarded.
#include "apps/desktop/client/once/forward_message.h"

#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/messaging/message_id.h"
#include "apps/desktop/client/people/tests/offline_account.h"

#include <filesystem>
#include <functional>

namespace lumbrio::client::testing {
namespace {

const std::string PEER = "u-peer";
// The contact the fixture saves with a one-day timer; it saves none for PEER.
const std::string TIMER_PEER = "u-timer";
// Any bytes will do, since copy_sealed_file copies them without opening them.
const std::vector<std::uint8_t> SEALED = {1, 2, 3, 4};

// With the account offline no upload completes meanwhile, so a test can still find the copy's row,
// its sealed file and its entry among the pending uploads.
class ForwardTest : public OfflineAccountTest {
 protected:
  ForwardTest() {
    store::Contact timed;
    timed.user_id = TIMER_PEER;
    // In seconds, while message times are in milliseconds: a copy with ts 1'000 has to expire at
    // 86'401'000.
    timed.disappear = 86'400;
    save(timed);
  }
  messaging::SendStates states() {
    Account& a = account(*client_);
    return {*a.messaging, *a.people, *a.media};
  }
  std::filesystem::path file_of(const std::string& id) { return *media::attachment_file_path(client_->profile_dir, id); }
  std::vector<std::string> pending() {
    return store::kv_get_pending_uploads(store())->value_or(std::vector<std::string>{});
  }
  // A stored message from the peer; with `here` its sealed file lies in the files folder.
  store::ChatMessage source(std::function<void(store::ChatMessage&)> shape, bool here = false) {
    store::ChatMessage m;
    m.id = messaging::new_message_id(system_random());
    m.conv = PEER;
    m.ts = 1;
    m.status = "received";
    m.body = "gövde";
    // Shaped before it is saved, so the stored row and the returned message agree.
    shape(m);
    save(m);
    // Separate from the `local` mark in the attachment, so that a test can let the two disagree:
    // "b4" is marked local but has no file.
    if (here) {
      EXPECT_TRUE(media::replace_file(file_of(m.id), SEALED));
    }
    return m;
  }
};

store::Attachment file_with_blob(std::string blob, bool local) {
  store::Attachment a;
  a.r.blob = std::move(blob);
  a.r.name = "belge.pdf";
  a.r.mime = "application/pdf";
  a.r.size = 4;
  a.local = local;
  return a;
}

void as_file(store::ChatMessage& m, std::string blob, bool local) {
  m.kind = "file";
  m.file = file_with_blob(std::move(blob), local);
}

// The cases run in order on one account, so what one leaves behind, such as an entry among the
// pending uploads, is still there for the next.
TEST_F(ForwardTest, TheCopyKeepsWhatTheKindAllows) {
  proto::LinkPreview preview;
  preview.url = "https://ornek.com.tr/";
  preview.title = "Örnek";
  proto::TextExtra poll;
  poll.poll = proto::Poll{{"pzt", "sal"}};
  proto::TextExtra mentioned;
  mentioned.mentions = {PEER};
  // In the same extras as the mention, so one case shows the first kept and the second dropped.
  mentioned.preview = preview;
  using Check = std::function<void(const store::ChatMessage& copy, const store::ChatMessage& from)>;
  // All the sources are stored while this table is built, before the first forward; `from` keeps
  // each as it was, to compare the copy with.
  const struct {
    const char* what;
    store::ChatMessage from;
    std::string to;
    Check check;
  } cases[] = {
      {"a poll travels as its question alone",
       source([&](auto& m) { m.body = "Hangi gün?";
         m.x = poll; }),
       PEER,
       [](auto& copy, auto&) {
         EXPECT_EQ(copy.kind, "text");
         EXPECT_EQ(copy.body, "Hangi gün?");
         EXPECT_FALSE(copy.x);
       }},
      {"a text keeps its link preview only",
       source([&](auto& m) { m.x = mentioned; }), PEER,
       [&](auto& copy, auto&) {
         ASSERT_TRUE(copy.x);
         EXPECT_EQ(copy.x->preview, preview);
         EXPECT_TRUE(copy.x->mentions.empty());
       }},
      {"a file here goes to another chat as a new upload", source([](auto& m) { as_file(m, "b1", true); }, true),
       PEER,
       [&](auto& copy, auto& from) {
         EXPECT_EQ(copy.status, "sending");
         EXPECT_TRUE(copy.file->local);
         EXPECT_EQ(copy.file->r.blob, "") << "uploaded again under a new blob";
         EXPECT_EQ(copy.file->r.name, from.file->r.name);
         EXPECT_EQ(copy.body, from.body);
         // The copy needs a file under its own id; the original's file does not count.
         EXPECT_TRUE(std::filesystem::exists(file_of(copy.id)));
         // The exact list holds only because no case above queues an upload: both are texts. A
         // local file sent to another chat before this one would add a second id.
         EXPECT_EQ(pending(), std::vector<std::string>{copy.id});
       }},
      {"a file here forwarded to oneself keeps its blob, sent at once",
       source([](auto& m) { as_file(m, "b2", true); }, true), me(),
       [&](auto& copy, auto&) {
         EXPECT_EQ(copy.status, "sent");
         EXPECT_EQ(copy.file->r.blob, "b2");
         EXPECT_TRUE(copy.file->local);
         // The upload of the case before is still listed, so the test looks for this copy's id
         // instead of expecting an empty list.
         const auto queued = pending();
         EXPECT_TRUE(std::find(queued.begin(), queued.end(), copy.id) == queued.end());
       }},
      {"a file never downloaded reuses its blob", source([](auto& m) { as_file(m, "b3", false); }), PEER,
       [&](auto& copy, auto&) {
         EXPECT_EQ(copy.file->r.blob, "b3");
         EXPECT_FALSE(copy.file->local);
         EXPECT_FALSE(std::filesystem::exists(file_of(copy.id)));
       }},
      {"a file whose sealed copy went missing falls back on its blob",
       source([](auto& m) { as_file(m, "b4", true); }), PEER,
       [&](auto& copy, auto&) {
         // The row claims a local file that was never written, so copy_sealed_file fails and the
         // blob is kept rather than cleared.
         EXPECT_EQ(copy.file->r.blob, "b4");
         EXPECT_FALSE(copy.file->local);
       }},
      {"a one-day timer sets the expiry", source([](auto& m) { as_file(m, "b5", false); }), TIMER_PEER,
       [&](auto& copy, auto&) { EXPECT_EQ(copy.expires_at, copy.ts + 86'400'000); }},
  };
  for (const auto& c : cases) {
    auto view = run(*client_, once::forward_message(states(), c.from.id, c.to));
    ASSERT_TRUE(view) << c.what << ": " << view.error().text();
    // Read back by the id in the view, so the checks cover what was stored and not only what was
    // returned.
    auto copy = *store::load_message(store(), view->id);
    ASSERT_TRUE(copy) << c.what;
    EXPECT_NE(copy->id, c.from.id) << c.what;
    EXPECT_TRUE(copy->from_me) << c.what;
    EXPECT_EQ(copy->conv, c.to) << c.what;
    // The check functions do not get the name of the case; the trace adds it to their failures.
    SCOPED_TRACE(c.what);
    c.check(*copy, c.from);
  }
  // Texts and files alike have to announce their copy: seven cases, seven events.
  EXPECT_TRUE(events_->log.wait_count([](const Event& e) { return e.name == "message"; }, std::size(cases)));
}

TEST_F(ForwardTest, RefusesWhatCannotTravel) {
  // The first four are stopped by may_forward. The last two pass it and are refused in
  // forward_file, one for want of an attachment, the other because it has neither a sealed file
  // nor a blob.
  const struct {
    const char* what;
    store::ChatMessage from;
    std::string error;
  } cases[] = {
      {"deleted", source([](auto& m) { m.deleted = true; }), "bu mesaj iletilemez"},
      {"view-once", source([](auto& m) { as_file(m, "b", true);
         m.once = true; }, true), "bu mesaj iletilemez"},
      {"a system line", source([](auto& m) { m.kind = "system"; }), "bu mesaj iletilemez"},
      {"a call line", source([](auto& m) { m.kind = "call"; }), "bu mesaj iletilemez"},
      {"a file message without its file", source([](auto& m) { m.kind = "file"; }), "dosya yok"},
      {"neither here nor on the server", source([](auto& m) { as_file(m, "", false); }),
       "dosya bu bilgisayarda yok; önce indir"},
  };
  for (const auto& c : cases) {
    auto view = run(*client_, once::forward_message(states(), c.from.id, PEER));
    ASSERT_FALSE(view) << c.what;
    EXPECT_EQ(view.error().text(), c.error) << c.what;
  }
  // An id that no message has: the store reads well but finds nothing.
  auto missing = run(*client_, once::forward_message(states(), "0123456789abcdef0123456789abcdef", PEER));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "mesaj yok");
  // The refused forwards were meant for PEER, where the sources lie too, so a stray copy would
  // show as a seventh row beside the six sources.
  auto rows = store::load_messages_before(store(), PEER, std::nullopt, 100);
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), std::size(cases)) << "no copy was stored";
}

// The copy and its upload are stored together: one that cannot be listed
// leaves no copy, no chat-list line and no second file, only the original.
TEST_F(ForwardTest, ACopyThatCannotBeQueuedLeavesNothing) {
  // An upload list that cannot be read refuses the change.
  std::string not_a_list = "{}";
  ASSERT_TRUE(store::kv_put_json(store(), store::kv_keys::PENDING_UPLOADS, not_a_list));
  const auto from = source([](auto& m) { as_file(m, "b1", true); }, true);
  // The source lies in the chat with PEER, so the other chat has to stay empty. TIMER_PEER also
  // has a contact row, from which the missing chat-list line can be read.
  auto view = run(*client_, once::forward_message(states(), from.id, TIMER_PEER));
  ASSERT_FALSE(view);
  EXPECT_TRUE(store::load_messages_before(store(), TIMER_PEER, std::nullopt, 10)->empty());
  EXPECT_FALSE((**store::load_contact(store(), TIMER_PEER)).last_body) << "no chat-list line";
  // The sealed copy is written before the row and its upload are stored, so this shows that the
  // failure takes the new file away again.
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(media::files_folder(client_->profile_dir)))
    files.push_back(entry.path());
  EXPECT_EQ(files, std::vector<std::filesystem::path>{file_of(from.id)});
}

}  // namespace
}  // namespace lumbrio::client::testing
