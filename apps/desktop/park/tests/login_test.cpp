// Login against the test server: a box parked by a logout comes back on a
// fresh profile at the next start; every refusal leaves the profile as it was.
#include "apps/desktop/park/login.h"

#include "apps/desktop/client/session/conn_status.h"
#include "apps/desktop/park/logout.h"
#include "apps/desktop/park/sealed_box.h"
#include "apps/desktop/park/tests/park_fixture.h"
#include "apps/desktop/store/base64.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/messages.h"

#include <gtest/gtest.h>

namespace lumbrio::park::testing::login_test {
namespace {

namespace fs = std::filesystem;

// The id of the saved message is also the name of its attachment file, with ".bin" added.
const std::string SAVED_ID = "0123456789abcdef0123456789abcdef";

class LoginTest : public ParkTest {
 protected:
  // Profile "a" registered, with a saved file message, logged out with the box parked.
  client::Me park_a() {
    client::Me me;
    auto a = online("a", &me);
    store_file_message(*a, me.user_id, SAVED_ID, "kayıtlı");
    EXPECT_TRUE(run(*a, logout_with_box(account(*a), SecretBytes::copy_of(PASSWORD), env_)));
    return me;
  }
  // Runs a login on the given client with the fixture's environment. An empty address stands for
  // the test server's, since a default argument cannot use a member of the fixture.
  Result<void> login(client::Client& c, std::string query, std::string password = std::string(PASSWORD),
                     std::string address = {}) {
    if (address.empty()) address = server_.address();
    return run(c, login_with_box(c, std::move(query), SecretBytes::copy_of(password), std::move(address), env_));
  }
};

// Follows one account through the whole way: parked from profile "a", fetched into the fresh
// profile "b", installed at a restart and then online again as the same device.
TEST_F(LoginTest, RestoresTheAccountAtTheNextStart) {
  const client::Me me = park_a();
  auto b = open("b");
  // Taken before the login, to show afterwards that the profile's own key was really replaced.
  const std::string own_key = stored_key("b");
  // The spaces and the tab around the id must be trimmed before the server is asked.
  ASSERT_TRUE(login(*b, "  " + me.user_id + "\t"));

  const std::string waiting = file_text(folder("b") / "giris.json");
  EXPECT_NE(waiting.find(me.device_id), std::string::npos);
  EXPECT_EQ(waiting.find("db_key"), std::string::npos) << "the key waits in the credential store, not in the file";
  // The database in the box is encrypted under the key of "a", so "b" can open it only if that
  // very key is in its credential entry.
  EXPECT_EQ(stored_key("b"), stored_key("a"));
  EXPECT_NE(stored_key("b"), own_key);

  // The login only prepares the install; the database and the files are put in place when the
  // profile is opened again.
  restart();
  auto restored = open("b");
  const auto now = client::current_me(*restored);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->user_id, me.user_id);
  EXPECT_EQ(now->device_id, me.device_id) << "the same device goes on";
  auto saved = store::load_message(*restored->store, SAVED_ID);
  ASSERT_TRUE(saved && *saved);
  EXPECT_EQ((*saved)->conv, me.user_id);
  EXPECT_EQ(file_text(folder("b") / "files" / (SAVED_ID + ".bin")), "kayıtlı");
  // The waiting file has to go once it is installed, or the next start would find it again.
  EXPECT_FALSE(fs::exists(folder("b") / "giris.json"));

  // Back online as that device, it has the server drop the parked box.
  ASSERT_TRUE(client::testing::wait_conn(*events_, client::conn_status::ONLINE, ++sessions_));
  // The box is dropped on the server after the connection is up, so the test waits for it rather
  // than checking once.
  EXPECT_TRUE(server_.wait_until([&] { return !server_.parked_box(me.user_id); }));
  // The pending flag is polled as well, since it may be cleared only some time after the server
  // has removed the box.
  EXPECT_TRUE(client::testing::eventually(
      [&] { return store::kv_get_bool(*restored->store, store::kv_keys::UNPARK_PENDING).value() == false; }));
}

// All rows use the same client and the same parked box, one after the other, so each also shows
// that the refusals before it left nothing behind.
TEST_F(LoginTest, RefusalsLeaveTheProfileAsItWas) {
  const client::Me me = park_a();
  auto b = open("b");
  const std::string own_key = stored_key("b");
  struct Row {
    const char* proves;
    std::string query;
    std::string password;
    testserver::RestoreFaults faults;
    std::string error;
  };
  // The two rows with a wrong password differ in who notices. Normally the server refuses the
  // proof; with any_proof it hands out the box, and opening it fails at the tag. The size
  // 104'857'601 is one byte above BOX_MAX_BYTES, and 10'000'000 is more than the box really holds.
  const Row rows[] = {
      {"a blank user name", " \t", std::string(PASSWORD), {}, "kullanıcı adını veya ID'ni yazmalısın"},
      {"a user without a box: the server's reason", "nobody", std::string(PASSWORD), {}, "parked account not found"},
      {"a wrong password the server sees", me.user_id, "yanlış parola", {}, "wrong password"},
      {"a wrong password the server lets through", me.user_id, "yanlış parola", {.any_proof = true},
       "hesap kutusu açılamadı (şifre yanlış ya da kutu bozuk)"},
      {"a short password", me.user_id, "kısa", {}, "şifre en az 8 karakter olmalı"},
      {"an announced empty box: nothing is asked for", me.user_id, std::string(PASSWORD), {.size = 0},
       "hesap kutusu bozuk"},
      {"an announced box above the limit", me.user_id, std::string(PASSWORD), {.size = 104'857'601},
       "hesap kutusu çok büyük"},
      {"a box that ends before its announced size", me.user_id, std::string(PASSWORD), {.size = 10'000'000},
       "hesap kutusu eksik indi"},
  };
  for (const auto& row : rows) {
    server_.set_restore_faults(row.faults);
    // Counted anew for each row, because the server's count runs on through the whole test.
    const std::size_t gets = server_.received("restore_get");
    auto done = login(*b, row.query, row.password);
    ASSERT_FALSE(done) << row.proves;
    EXPECT_EQ(done.error().text(), row.error) << row.proves;
    EXPECT_FALSE(fs::exists(folder("b") / "giris.json")) << row.proves;
    EXPECT_EQ(stored_key("b"), own_key) << row.proves;
    // With an announced size of 0 the login must stop before it asks for any part of the box.
    if (row.faults.size == 0u) {
      EXPECT_EQ(server_.received("restore_get"), gets) << row.proves;
    }
  }
  // The faults would otherwise stay set and spoil the successful login at the end.
  server_.set_restore_faults({});

  auto unreachable = login(*b, me.user_id, std::string(PASSWORD), "ws://127.0.0.1:1/ws");
  ASSERT_FALSE(unreachable);
  // Only the beginning is fixed; the reason behind the colon comes from the failed connection.
  EXPECT_TRUE(unreachable.error().text().starts_with("sunucuya bağlanılamadı: ")) << unreachable.error().text();

  // This also shows that the box is still parked on the server after all the failed tries.
  EXPECT_TRUE(login(*b, me.user_id)) << "a failed login can simply be repeated";
}

// The profile asks for its own id with the right password, so nothing but its being registered can
// cause the refusal.
TEST_F(LoginTest, ARegisteredProfileIsRefusedBeforeAnyTraffic) {
  client::Me me;
  auto a = online("a", &me);
  auto done = login(*a, me.user_id);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text(), "bu bilgisayarda zaten bir hesap açık");
  // No restore was even begun, so the check comes before the login's own connection is used.
  EXPECT_EQ(server_.received("restore_begin"), 0u);
}

// The box is made by hand with the right password, so that proof, size and tag all pass and only
// the comparison of user ids is left to refuse it.
TEST_F(LoginTest, ABoxOfAnotherAccountIsRefused) {
  const client::Me me = register_at(server_, "a");
  const std::vector<std::uint8_t> salt(16, 3);
  auto key = derive_box_key(PASSWORD, salt, TEST_COST);
  ASSERT_TRUE(key);
  const Bundle foreign{1, "someone-else", "d", "a2V5", "ZGI=", {}};
  const auto box = seal_box(*key, write_bundle(foreign).span());
  // The server stores what a real logout sends: the blob, the salt in base64 and the verifier of
  // the key.
  server_.park_box(me.user_id, {server_.add_blob(box), std::string(store::encode_base64(salt).view()),
                                box_verifier(*key)});
  auto b = open("b");
  const std::string own_key = stored_key("b");
  auto done = login(*b, me.user_id);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text(), "hesap kutusu bu hesaba ait değil");
  EXPECT_FALSE(fs::exists(folder("b") / "giris.json"));
  // The foreign bundle carries a key of its own, which must not reach the credential entry before
  // the user id has been checked.
  EXPECT_EQ(stored_key("b"), own_key);
}

}  // namespace
}  // namespace lumbrio::park::testing::login_test
