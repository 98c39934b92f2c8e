// Logout against the test server: what the parked box holds, what is left on
// this computer, and how a failed step leaves the account.
#include "apps/desktop/park/logout.h"

#include "apps/desktop/client/devices/encrypt_for_devices.h"
#include "apps/desktop/client/housekeeping/housekeeping.h"
#include "apps/desktop/client/scheduled/schedule_message.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/park/park_log.h"
#include "apps/desktop/park/tests/park_fixture.h"
#include "apps/desktop/store/base64.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/private_files.h"
#include "proto/payload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

namespace lumbrio::park::testing::logout_test {
namespace {

namespace fs = std::filesystem;

// The three ids differ in their first digit only. They stand for an attachment in the user's own
// conversation, one there that is not on this computer, and one in another conversation.
const std::string SAVED_ID = "0123456789abcdef0123456789abcdef";
const std::string NOT_LOCAL_ID = "1123456789abcdef0123456789abcdef";
const std::string OTHER_CHAT_ID = "2123456789abcdef0123456789abcdef";
// The prefix "stk-" is what add_side_files looks for.
const std::string STICKER = "stk-3123456789abcdef0123456789abcdef.bin";

class LogoutTest : public ParkTest {
 protected:
  Result<void> logout(client::Client& c, std::string password = std::string(PASSWORD)) {
    return run(c, logout_with_box(account(c), SecretBytes::copy_of(password), env_));
  }
  // A set, because the files are packed in directory order, which is not fixed.
  std::set<std::string> packed_names(const Bundle& bundle) {
    std::set<std::string> names;
    for (const auto& f : bundle.files) names.insert(f.name);
    return names;
  }
};

// Puts one file of each kind into the profile, both those that belong in the box and those that
// must stay out, then opens the parked box and compares.
TEST_F(LogoutTest, ParksTheAccountAndLeavesOnlyTheMarker) {
  client::Me me;
  auto c = online("a", &me);
  store_file_message(*c, me.user_id, SAVED_ID, "kayıtlı");
  auto not_here = store_file_message(*c, me.user_id, NOT_LOCAL_ID, "yerelde değil");
  // The message keeps its file entry but is marked as not held here, and add_saved_attachments
  // goes by that mark.
  not_here.file->local = false;
  ASSERT_TRUE(store::update_message(*c->store, not_here));
  // Attachments are looked up in the conversation with the user's own id, so this one is never
  // reached.
  store_file_message(*c, "someone-else", OTHER_CHAT_ID, "başka sohbet");
  put_file("a", "avatar-me.bin", "foto");
  put_file("a", STICKER, "çıkartma");
  // Begins with neither "avatar-" nor "stk-", so it stays out of the box.
  put_file("a", "story-x.bin", "hikâye");
  // VACUUM INTO refuses a target file that already has content, so copy_database must remove what
  // an interrupted logout left there.
  ASSERT_TRUE(store::write_private_file(folder("a") / DB_COPY_FILE, store::as_bytes("eski kopya")));

  ASSERT_TRUE(logout(*c));

  EXPECT_EQ(file_text(folder("a") / "cikis"), "1");
  EXPECT_FALSE(fs::exists(folder("a") / DB_COPY_FILE)) << "the stale copy was replaced, the new one removed";
  EXPECT_TRUE(c->leaving) << "the account stays frozen until the restart";

  auto bundle = parked_bundle(me.user_id);
  ASSERT_TRUE(bundle) << bundle.error().text();
  EXPECT_EQ(bundle->v, 1u);
  EXPECT_EQ(bundle->user_id, me.user_id);
  EXPECT_EQ(bundle->device_id, me.device_id);
  // Without the key the copied database could not be opened on another computer.
  EXPECT_EQ(bundle->db_key, stored_key("a"));
  auto db = store::decode_base64(bundle->db);
  ASSERT_TRUE(db);
  // An SQLite file starts with 16 bytes, the last of them a zero. The length is given because a
  // view made from the literal alone would end before that zero.
  EXPECT_TRUE(db->view().starts_with(std::string_view("SQLite format 3\0", 16)));
  EXPECT_EQ(packed_names(*bundle), (std::set<std::string>{"avatar-me.bin", STICKER, SAVED_ID + ".bin"}))
      << "photos, stickers and the own conversation's local attachments only";
  for (const auto& f : bundle->files) {
    if (f.name != SAVED_ID + ".bin") continue;
    auto bytes = store::decode_base64(f.data);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->view(), "kayıtlı");
  }
}

// Covers the checks in logout_on_strand that come before the account is frozen, and the order
// among them.
TEST_F(LogoutTest, RefusalsBeforeTheFreezeChangeNothing) {
  auto unregistered = open("u");
  // Registered first and then opened without waiting for a connection, which gives a known account
  // that is not online.
  auto offline = [&] {
    register_offline("o");
    return open("o");
  }();
  auto online_one = online("a");
  struct Row {
    const char* proves;
    // The rows only refer to the clients, which therefore have to live as long as the table.
    client::Client& client;
    std::string password;
    std::string error;
  };
  // The offline row also has a password that is too short. It gets the text about the connection,
  // which proves that the online check comes before the key derivation.
  const Row rows[] = {
      {"an unregistered profile", *unregistered, std::string(PASSWORD), "kayıt yok"},
      {"offline is refused before the password is looked at", *offline, "kısa", "çıkış yapmak için sunucuya bağlı olmalısın"},
      {"a short password while online", *online_one, "şşşşşşş", "şifre en az 8 karakter olmalı"},
  };
  for (const auto& row : rows) {
    auto done = logout(row.client, row.password);
    ASSERT_FALSE(done) << row.proves;
    EXPECT_EQ(done.error().text(), row.error) << row.proves;
    EXPECT_FALSE(row.client.leaving) << row.proves;
    EXPECT_FALSE(fs::exists(row.client.profile_dir / "cikis")) << row.proves;
  }
  // Neither a park request nor an upload may have reached the server from any row.
  EXPECT_EQ(server_.received("park"), 0u);
  EXPECT_EQ(server_.received("blob_put"), 0u);
}

// The connection drops at the last step, when the box is already sealed and uploaded. park_frozen
// then returns the error, and its caller clears the flag, lets the lock go and starts the outbox
// again.
TEST_F(LogoutTest, AFailedParkUnfreezesTheAccount) {
  client::Me me;
  auto c = online("a", &me);
  server_.set_request_fault("park", testserver::RequestFault::drop_connection);
  auto done = logout(*c);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text(), "bağlantı koptu");
  EXPECT_FALSE(c->leaving);
  EXPECT_FALSE(fs::exists(folder("a") / "cikis"));
  // The copy is deleted as soon as it is read, long before the park request, so a late failure
  // cannot leave it behind.
  EXPECT_FALSE(fs::exists(folder("a") / DB_COPY_FILE));
  EXPECT_FALSE(server_.parked_box(me.user_id));

  // Every lock was let go: the next try goes through.
  server_.set_request_fault("park", testserver::RequestFault::none);
  // The fault cost the account its connection, and a logout is refused while offline.
  reconnect();
  // A lock still held from the first try would make this one wait forever.
  ASSERT_TRUE(logout(*c));
  EXPECT_TRUE(server_.parked_box(me.user_id));
}

// Unanswered, the park request fails on the manual clock after 20 s; the
// housekeeping pause of 15 s ends while the account is frozen.
TEST_F(LogoutTest, AfterAParkThatTimedOutTheAccountCatchesUp) {
  using namespace std::chrono_literals;
  client::Me me, peer;
  auto c = online("a", &me);
  auto b = online("b", &peer);
  // Looks for the text among the ten newest messages of one conversation; a failed read counts as
  // not found.
  auto has_body = [](client::Client& on, const std::string& conv, std::string_view body) {
    auto messages = store::load_messages_before(*on.store, conv, std::nullopt, 10);
    return messages && std::any_of(messages->begin(), messages->end(),
                                   [&](const store::ChatMessage& m) { return m.body == body; });
  };
  server_.set_request_fault("park", testserver::RequestFault::silent);
  // Started without waiting for its end: the request can only time out once the test moves the
  // clock, so waiting here would hang.
  auto done = start(*c, logout_with_box(account(*c), SecretBytes::copy_of(PASSWORD), env_));
  // By the time the server has the park request, the account is frozen and holds the send lock,
  // which is the state the next steps need.
  ASSERT_TRUE(server_.wait_until([&] { return server_.received("park") == 1; }));

  // Straight to the device, so that this is the one envelope the account gets.
  proto::payload::Text text;
  text.id = OTHER_CHAT_ID;
  text.to = me.user_id;
  text.body = "çıkış sırasında";
  const proto::Payload payload = text;
  ASSERT_TRUE(run(*b, client::encrypt_for_devices(devices(*b), me.user_id, payload)));
  // The message must have reached the server before the test can claim that the account left it
  // unhandled.
  ASSERT_TRUE(server_.wait_until([&] { return !server_.stored_envelopes(me.device_id).empty(); }));
  // An answer after the envelope on the same connection, then a turn of the
  // strand behind it: the envelope task has taken the envelope by then.
  ASSERT_TRUE(run(*c, client::testing::ask(*c, proto::request::GetDevices{me.user_id})));
  run(*c, []() -> boost::asio::awaitable<void> { co_return; }());
  // Ends the housekeeping pause but leaves the park request 5 s short of its 20 s.
  clock_->advance(15s);
  ASSERT_TRUE(client::testing::wait_sleeping(*clock_, client::housekeeping::HOUSEKEEPING_PAUSE, 2))
      << "both accounts' housekeeping sleeps on";
  EXPECT_FALSE(has_body(*c, peer.user_id, "çıkış sırasında")) << "nothing is handled while the account is frozen";

  // 15 s and 5 s make the 20 s after which the request fails and the account is unfrozen.
  clock_->advance(5s);
  ASSERT_FALSE(done.get());
  EXPECT_FALSE(c->leaving);
  EXPECT_TRUE(client::testing::eventually([&] { return has_body(*c, peer.user_id, "çıkış sırasında"); }))
      << "the message that came meanwhile is handled without a reconnect";

  // Scheduled as near as the rules allow, to show that the housekeeping really works again after
  // the freeze and does not merely sleep on.
  auto due = run(*c, client::scheduled::schedule_message(
                         *account(*c).schedules, {.conv = peer.user_id, .body = "zamanı geldi",
                                                  .at = clock_->now_ms() + client::scheduled::SCHEDULE_MIN_AHEAD_MS}));
  ASSERT_TRUE(due) << due.error().text();
  // Room for two housekeeping pauses of 15 s.
  clock_->advance(30s);
  EXPECT_TRUE(client::testing::eventually([&] { return has_body(*b, me.user_id, "zamanı geldi"); }))
      << "the housekeeping of the account sends what fell due";
}

// The sizes are chosen to the byte. The photo has 62'914'561 bytes, one over the limit for side
// files; the attachment has 26'214'400. Together they make 89'128'961, one over the limit for
// saved files. Counted alone, the attachment would fit easily.
TEST_F(LogoutTest, SideFilesAndSavedFilesShareOneRunningTotal) {
  // Set up before the logout, since the warning is written while the account is packed.
  client::testing::LineCapture warnings(park::log());
  client::Me me;
  auto c = online("a", &me);
  put_file("a", "avatar-big.bin", std::string(BOX_SIDE_FILES_MAX + 1, 'x'));
  store_file_message(*c, me.user_id, SAVED_ID, std::string(25 * 1024 * 1024, 'y'));
  // Files over the limit do not fail the logout; they are left out.
  ASSERT_TRUE(logout(*c));
  auto bundle = parked_bundle(me.user_id);
  ASSERT_TRUE(bundle) << bundle.error().text();
  // The photo crosses 60 MiB and stays out; its size still counts, so the
  // saved file crosses 85 MiB, and the box is made without either.
  EXPECT_TRUE(bundle->files.empty());
  // One warning, from the saved attachments: add_side_files stops at its limit without a word, and
  // add_saved_attachments returns right after logging.
  EXPECT_EQ(warnings.count("Kayıtlı Mesajlar dosyaları sınırı aştı; bazı dosyalar kutuya konmadı"), 1u);
}

}  // namespace
}  // namespace lumbrio::park::testing::logout_test
