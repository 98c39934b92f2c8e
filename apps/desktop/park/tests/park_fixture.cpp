/*
 * Runs accounts against one in-process test server and lets a test check both ends of the box:
 * what a client keeps on disk and what the server holds. online() and reconnect() share the
 * running total in sessions_, which they hand to wait_conn as the number of ONLINE events expected
 * so far, so a session gained outside them has to be added to it by hand. parked_bundle() goes
 * from password to bundle without any client, so it checks the server's copy on its own.
 */
#include "apps/desktop/park/tests/park_fixture.h"

#include "apps/desktop/client/session/conn_status.h"
#include "apps/desktop/park/sealed_box.h"
#include "apps/desktop/store/base64.h"
#include "apps/desktop/store/master_key.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/private_files.h"
#include "apps/desktop/store/secret.h"

#include <fstream>
#include <iterator>

namespace lumbrio::park::testing {

namespace fs = std::filesystem;

ParkTest::ParkTest() : server_(client::testing::server_options(false)) {
  server_.start();
  // A year keeps both timers out of reach when reconnect() advances the clock, so only the
  // back-off fires.
  timings_.idle = std::chrono::hours(24 * 365);
  timings_.ping_interval = std::chrono::hours(24 * 365);
}

std::shared_ptr<client::Client> ParkTest::online(const std::string& profile, client::Me* me) {
  const client::Me registered = register_at(server_, profile);
  if (me) *me = registered;
  auto c = open(profile);
  EXPECT_TRUE(client::testing::wait_conn(*events_, client::conn_status::ONLINE, ++sessions_));
  return c;
}

void ParkTest::reconnect(std::size_t clients) {
  // Each client must already be asleep before the clock moves; one that began its back-off after
  // the advance would count from the new time and stay offline.
  ASSERT_TRUE(client::testing::wait_sleeping(*clock_, timings_.backoff_first, clients));
  clock_->advance(timings_.backoff_first);
  sessions_ += clients;
  ASSERT_TRUE(client::testing::wait_conn(*events_, client::conn_status::ONLINE, sessions_));
}

std::string ParkTest::stored_key(const std::string& profile) const {
  // A missing entry reads as an empty string, so a test can compare keys before and after a wipe
  // without unpacking an optional.
  return credentials_.secret(store::CREDENTIAL_SERVICE, store::db_key_user(profile)).value_or("");
}

Result<Bundle> ParkTest::parked_bundle(const std::string& user_id, std::string_view password) {
  const auto parked = server_.parked_box(user_id);
  if (!parked) return fail("nothing parked");
  auto salt = store::decode_base64(parked->salt);
  if (!salt) return salt.error();
  auto key = derive_box_key(password, salt->span(), TEST_COST);
  if (!key) return key.error();
  // Comparing the verifier first reports a wrong password apart from a box that fails to open.
  if (box_verifier(*key) != parked->verifier) return fail("verifier differs");
  const auto box = server_.blob(parked->blob);
  if (!box) return fail("no blob");
  auto text = open_box(*key, *box);
  if (!text) return text.error();
  return read_bundle(text->view());
}

store::ChatMessage ParkTest::store_file_message(client::Client& client, std::string conv, std::string id,
                                                std::string_view bytes) {
  store::ChatMessage m;
  m.id = std::move(id);
  m.conv = std::move(conv);
  m.from_me = true;
  // The last character of the id sets the time: "m1" gives 1000 + 49 = 1049. The id must not be
  // empty, and ids ending in the same character share a time.
  m.ts = 1'000 + static_cast<std::int64_t>(m.id.back());
  m.status = "sent";
  m.kind = "file";
  proto::FileRef ref;
  ref.name = "dosya.txt";
  m.file = store::Attachment{std::move(ref), true};
  EXPECT_TRUE(store::insert_message(*client.store, m));
  // On disk the file goes by the message id, "m1.bin" for "m1", not by the name in the reference.
  put_file(client.profile, m.id + ".bin", bytes);
  return m;
}

void ParkTest::put_file(const std::string& profile, const std::string& name, std::string_view bytes) {
  const fs::path files = folder(profile) / "files";
  ASSERT_TRUE(store::create_private_dirs(files));
  ASSERT_TRUE(store::write_private_file(files / name, store::as_bytes(bytes)));
}

std::string file_text(const fs::path& file) {
  // A file that cannot be opened yields an empty string, the same as an empty file.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace lumbrio::park::testing
