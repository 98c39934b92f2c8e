// Registering a new account from an unregistered profile against the loopback
// server: the first session on the registration's own connection, refusals,
// one registration per profile, and a late failure that still ends online.
#include "tests/support/client_fixture.h"

#include "apps/desktop/client/session/conn_status.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/me_json.h"
#include "apps/desktop/client/session/registration.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/store/kv.h"

namespace lumbrio::client::testing {
namespace {

// The server is started in the constructor, so it listens before a test body asks for its address.
// googletest builds a new fixture for each test, so the counts of received messages belong to that
// test alone.
class RegistrationTest : public ClientTest {
 protected:
  RegistrationTest() { server_.start(); }

  Result<> register_now(Client& client, std::string name, std::string url) {
    return run(client, register_account(client, std::move(name), std::move(url)));
  }

  testserver::TestServer server_;
};

TEST_F(RegistrationTest, GoesOnlineOnTheRegistrationsOwnConnection) {
  auto client = open("p");
  // White space around both values has to be stripped: the checks below expect the bare address in
  // the account record and "Ada" as the stored name.
  auto registered = register_now(*client, "  Ada \n", " " + server_.address() + "\t");
  ASSERT_TRUE(registered) << registered.error().text();
  ASSERT_TRUE(wait_conn(*events_, conn_status::ONLINE));
  EXPECT_EQ(server_.received("register"), 1u);
  // Without a login, the connection that carried the registration must itself have become the
  // session; the restart at the end shows the other path, which signs in.
  EXPECT_EQ(server_.received("login"), 0u);

  const auto me = current_me(*client);
  ASSERT_TRUE(me);
  EXPECT_EQ(me->server_url, server_.address());
  const auto device = server_.device(me->device_id);
  ASSERT_TRUE(device);
  EXPECT_TRUE(device->online);
  // Read without waiting: the one-time keys and the fallback key must already be at the server
  // when the client reports itself online.
  EXPECT_EQ(device->one_time_keys.size(), REGISTER_ONE_TIME_KEYS);
  EXPECT_TRUE(device->fallback_key);
  EXPECT_EQ(store::kv_get<Me>(*client->store, store::kv_keys::ME).value(), me);
  EXPECT_EQ(store::kv_get_string(*client->store, store::kv_keys::NAME).value(), std::optional<std::string>("Ada"));

  // A second registration is refused before anything goes out.
  auto again = register_now(*client, "Ada", server_.address());
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text(), ALREADY_REGISTERED_TEXT);
  EXPECT_EQ(server_.received("register"), 1u);
  EXPECT_EQ(server_.user_ids().size(), 1u);

  // What was stored brings the account up at the next start, with a login.
  restart();
  // A new recorder, set before the reopen, keeps the ONLINE of the first run from satisfying the
  // wait below.
  events_ = std::make_shared<RecordingEvents>();
  auto reopened = open("p");
  EXPECT_TRUE(wait_conn(*events_, conn_status::ONLINE));
  EXPECT_EQ(server_.received("login"), 1u);
  EXPECT_EQ(current_me(*reopened), me);
}

TEST_F(RegistrationTest, ConcurrentRegistrationsOfOneProfileRegisterOnce) {
  auto client = open("p");
  // Both coroutines are started before either result is fetched, so the second can run while the
  // first is still talking to the server.
  auto first = start(*client, register_account(*client, "Ada", server_.address()));
  auto second = start(*client, register_account(*client, "Ada", server_.address()));
  const auto one = first.get();
  const auto other = second.get();
  EXPECT_NE(bool(one), bool(other));
  // Either call may win. If `one` succeeded, `refused` is `other`, and the reverse; two successes
  // or two failures already fail the check above.
  const auto& refused = one ? other : one;
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), ALREADY_REGISTERED_TEXT);
  EXPECT_EQ(server_.received("register"), 1u);
  EXPECT_EQ(server_.user_ids().size(), 1u);
}

TEST_F(RegistrationTest, ALostFirstSessionAfterTheAccountIsStoredStillEndsOnline) {
  auto client = open("p");
  server_.set_close_after_registration(true);
  auto registered = register_now(*client, "Ada", server_.address());
  ASSERT_TRUE(registered) << registered.error().text();
  ASSERT_TRUE(current_me(*client));
  ASSERT_TRUE(wait_conn(*events_, conn_status::ONLINE));
  // The call reports success although its connection was lost, and the client gets back online
  // through one ordinary sign-in with the account it kept.
  EXPECT_EQ(server_.received("login"), 1u);
  EXPECT_TRUE(server_.device(current_me(*client)->device_id)->online);
}

TEST_F(RegistrationTest, AStoreFailureAfterRegisteredKeepsTheAccountAndWritesItLater) {
  auto client = open("p");
  // The trigger aborts the insert of the `me` row alone, so other keys can still be written. It is
  // installed after open(), which leaves registration as the step that meets the error.
  ASSERT_TRUE(client->store->lock().conn().exec(
      "CREATE TRIGGER no_me BEFORE INSERT ON kv WHEN NEW.k = 'me' BEGIN SELECT RAISE(ABORT, 'disk dolu'); END;"));
  auto registered = register_now(*client, "Ada", server_.address());
  ASSERT_TRUE(registered) << registered.error().text();
  ASSERT_TRUE(wait_conn(*events_, conn_status::ONLINE));
  // The record is missing from the store while the client is online, so the session runs on the
  // account held in memory.
  EXPECT_FALSE(store::kv_get<Me>(*client->store, store::kv_keys::ME).value());

  // The profile is registered: a retry is refused instead of making a second account.
  auto again = register_now(*client, "Ada", server_.address());
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text(), ALREADY_REGISTERED_TEXT);
  EXPECT_EQ(server_.received("register"), 1u);
  EXPECT_EQ(server_.user_ids().size(), 1u);

  // The writes are tried again after the back-off.
  ASSERT_TRUE(client->store->lock().conn().exec("DROP TRIGGER no_me;"));
  // The trigger has to be gone before the clock moves, or the retry would fail again. Waiting for
  // the sleeper first matters too: a delay that begins after the advance would not have run out.
  ASSERT_TRUE(wait_sleeping(*clock_, client->timings.backoff_first));
  clock_->advance(client->timings.backoff_first);
  ASSERT_TRUE(logs_.wait_for(": hesap kaydı yerel kayda yazıldı"));
  EXPECT_EQ(store::kv_get<Me>(*client->store, store::kv_keys::ME).value(), current_me(*client));
}

TEST_F(RegistrationTest, ARefusalOrAnotherAnswerLeavesTheProfileUnregistered) {
  struct Row {
    const char* proves;
    std::string answer;
    std::string error;
  };
  // The first answer is a refusal whose reason must appear after the client's own prefix. The
  // second is a well-formed message that does not belong at this point, so it gets the general
  // text.
  const Row rows[] = {
      {"the server refuses", R"({"t":"auth_failed","reason":"kayıtlar kapalı"})",
       "kayıt reddedildi: kayıtlar kapalı"},
      {"the server answers with something else", R"({"t":"challenge","nonce":"n"})", std::string(UNEXPECTED_TEXT)},
  };
  auto client = open("p");
  // One client serves both rows, so the second also shows that a failed attempt does not block the
  // next one.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.proves);
    server_.set_registration_answer(row.answer);
    auto registered = register_now(*client, "Ada", server_.address());
    ASSERT_FALSE(registered);
    EXPECT_EQ(registered.error().text(), row.error);
    EXPECT_FALSE(current_me(*client));
    EXPECT_FALSE(store::kv_get_bytes(*client->store, store::kv_keys::ACCOUNT).value());
  }
  // Clearing the scripted answer lets the server register normally; success on the same client
  // proves that no half-made account was left behind.
  server_.set_registration_answer(std::nullopt);
  EXPECT_TRUE(register_now(*client, "Ada", server_.address()));
}

TEST_F(RegistrationTest, RefusalsLeaveTheProfileUnregistered) {
  struct Row {
    const char* proves;
    std::string name;
    std::string url;
    std::string error;
  };
  // The first name includes a no-break space, U+00A0, which must count as white space like the
  // plain ones. The second address is empty once trimmed and fails at the connect step.
  const Row rows[] = {
      {"a name of white space only is refused before any traffic", " \u00a0 ", server_.address(),
       std::string(NAME_MISSING_TEXT)},
      {"an empty address cannot be connected", "Ada", "  ", "sunucuya bağlanılamadı: adres yok"},
  };
  auto client = open("p");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.proves);
    auto registered = register_now(*client, row.name, row.url);
    ASSERT_FALSE(registered);
    EXPECT_EQ(registered.error().text(), row.error);
    EXPECT_FALSE(current_me(*client));
    EXPECT_FALSE(store::kv_get_bytes(*client->store, store::kv_keys::ACCOUNT).value());
  }
  EXPECT_EQ(server_.received("register"), 0u);
}

}  // namespace
}  // namespace lumbrio::client::testing
