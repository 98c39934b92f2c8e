// The account and profile commands through the dispatcher, with their
// arguments as the page sends them, against the test server.
#include "apps/desktop/main/bridge/tests/bridge_fixture.h"

#include "apps/desktop/client/presence/presence.h"
#include "apps/desktop/client/session/conn_status.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/main/language.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/settings.h"
#include "apps/desktop/store/sqlite.h"
#include "base/ui_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace lumbrio::bridge::testing {
namespace {

namespace conn = client::conn_status;

// Commands run on the active profile against a live test server, and tests compare three views of
// the result: the answer, the profile's store and the requests the server counted. online() and
// talking_pair() set up the profiles; activate() decides which one a command acts on.
class ProfileCommands : public BridgeTest {
 protected:
  void SetUp() override {
    // Built here and not in the constructor, because nulls() is virtual: during base construction
    // a derived override would not be called yet.
    server_ = std::make_unique<testserver::TestServer>(client::testing::server_options(nulls()));
    server_->start();
    // Year-long timers keep idle and ping handling out of the request counts.
    timings_.idle = std::chrono::hours(24 * 365);
    timings_.ping_interval = std::chrono::hours(24 * 365);
    start(command_table());
  }
  // Goes into the server's options. LookupCommand overrides it to run the same test in both modes.
  virtual bool nulls() const { return false; }

  // A registered profile, online and active.
  std::shared_ptr<client::Client> online(const std::string& profile, client::Me* me = nullptr) {
    const client::Me registered = register_at(*server_, profile);
    if (me) *me = registered;
    auto c = open(profile);
    // Waits for one more ONLINE event than the call before, so a second profile can't pass on the
    // first one's event.
    EXPECT_TRUE(client::testing::wait_conn(*events_, conn::ONLINE, ++sessions_));
    activate(c);
    return c;
  }

  // A, active, with a conversation with B (whose identity goes to `b_me`);
  // `sent`: B has A's current profile.
  std::shared_ptr<client::Client> talking_pair(client::Me& b_me, bool sent) {
    // B comes first because online() activates what it opens, and A has to end up active.
    online("b", &b_me);
    auto a = online("a");
    // The conversation is written straight into A's store, so no message has to travel and add to
    // the send count.
    store::Contact contact;
    contact.user_id = b_me.user_id;
    contact.last_ts = 1;
    contact.profile_sent = sent;
    contact.presence_sent = sent;
    EXPECT_TRUE(store::save_contact(*a->store, contact));
    return a;
  }

  std::string answer(const std::string& name, const std::string& json = {}) {
    const Answered a = call(name, json);
    return a.kind == Answer::Kind::error ? "error: " + a.text : a.text;
  }
  // Gives nullopt both for a key with no row and for a row holding null; reading the raw bytes
  // tells the two apart.
  static std::optional<std::string> text(client::Client& c, std::string_view key) {
    return store::kv_get_string(*c.store, key).value();
  }
  static std::string quoted(const std::string& s) { return "\"" + s + "\""; }

  std::unique_ptr<testserver::TestServer> server_;
  std::size_t sessions_ = 0;
};

TEST_F(ProfileCommands, AppStateOfAFreshProfileAndOfARegisteredOne) {
  auto fresh = open("p0");
  activate(fresh);
  // A profile with no identity still gets a full answer, with nulls for what it lacks.
  EXPECT_EQ(answer("app_state"),
            R"({"registered":false,"userId":null,"deviceId":null,"name":null,"username":null,"serverUrl":null,)"
            R"("conn":"offline","about":null,"avatarVer":null})");

  const client::Me me = register_at(*server_, "p1");
  auto c = open("p1");
  activate(c);
  ASSERT_TRUE(client::testing::wait_conn(*events_, conn::ONLINE));
  // Written to the store directly, past the commands, so the answer below shows what app_state
  // reads from there.
  ASSERT_TRUE(store::kv_set_string(*c->store, store::kv_keys::NAME, "Ada"));
  ASSERT_TRUE(store::kv_set_string(*c->store, store::kv_keys::ABOUT, "merhaba"));
  store::MyAvatar photo;
  // avatarVer in the answer is this hash, so a changed photo shows as a changed version.
  photo.r.sha256 = std::string(64, 'e');
  ASSERT_TRUE(store::kv_set_avatar(*c->store, photo));
  EXPECT_EQ(answer("app_state"), R"({"registered":true,"userId":")" + me.user_id + R"(","deviceId":")" + me.device_id +
                                     R"(","name":"Ada","username":null,"serverUrl":")" + me.server_url +
                                     R"(","conn":"online","about":"merhaba","avatarVer":")" + std::string(64, 'e') +
                                     R"("})");

  // A server that never answers keeps the next one connecting.
  server_->set_silent(true);
  register_at(*server_, "p2");
  auto waiting = open("p2");
  activate(waiting);
  // The second CONNECTING event; p1 had the first on its way to ONLINE.
  ASSERT_TRUE(client::testing::wait_conn(*events_, conn::CONNECTING, 2));
  EXPECT_NE(answer("app_state").find(R"("conn":"connecting")"), std::string::npos);
  server_->set_silent(false);
  activate(c);

  // One byte of the sealed "about" row changed, as a bad disk would (never
  // to the value it already had: the sealed bytes are random).
  ASSERT_TRUE(store::sqlite::run(c->store->lock().conn(),
                                 "UPDATE kv SET v = CAST(substr(v, 1, 30) || "
                                 "CASE WHEN substr(v, 31, 1) = X'00' THEN X'01' ELSE X'00' END || "
                                 "substr(v, 32) AS BLOB) WHERE k = 'about'"));
  const std::string state = answer("app_state");
  // One unreadable field shows as null, and the others still come through.
  EXPECT_NE(state.find(R"("name":"Ada")"), std::string::npos) << state;
  EXPECT_NE(state.find(R"("about":null)"), std::string::npos) << state;
  // A false result is a failed read, not a missing value: app_state hid the error in its answer
  // but didn't clear the row.
  EXPECT_FALSE(store::kv_get_string(*c->store, store::kv_keys::ABOUT)) << "the damaged row is kept as it was";
}

TEST_F(ProfileCommands, RegisterThroughTheCommand) {
  auto c = open("p");
  activate(c);
  // The server's own reason is appended to the refusal text.
  server_->set_registration_answer(R"({"t":"auth_failed","reason":"kayıtlar kapalı"})");
  EXPECT_EQ(answer("register", R"({"name":"Ada","serverUrl":")" + server_->address() + R"("})"),
            "error: kayıt reddedildi: kayıtlar kapalı");
  // "x" is no usable server address, yet the error is about the name: the blank name is caught
  // first.
  EXPECT_EQ(answer("register", R"({"name":"  ","serverUrl":"x"})"), "error: adını yazmalısın");
  // Without a fixed answer the server goes back to handling registrations itself.
  server_->set_registration_answer(std::nullopt);
  EXPECT_EQ(answer("register", R"({"name":"Ada","serverUrl":")" + server_->address() + R"("})"), "null");
  EXPECT_NE(answer("app_state").find(R"({"registered":true,)"), std::string::npos);
  // The same arguments worked a moment ago; now the stored identity stops them.
  EXPECT_EQ(answer("register", R"({"name":"Ada","serverUrl":")" + server_->address() + R"("})"),
            "error: bu cihaz zaten kayıtlı");
}

TEST_F(ProfileCommands, UserNamesAreNormalisedSentAndStored) {
  auto c = online("p");
  // Spaces are trimmed, leading at signs dropped and letters lowered, so "  @@Ahmet " becomes
  // "ahmet". What ends up empty clears the name, as null does. The dotted capital İ lowers to i
  // plus the combining dot U+0307, not to a bare i.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {R"({"username":"  @@Ahmet "})", "ahmet"},
      {R"({"username":"  "})", std::nullopt},
      {R"({"username":"@"})", std::nullopt},
      {R"({"username":"İSTANBUL"})", "i\u0307stanbul"},
      {R"({"username":null})", std::nullopt},
  };
  for (const auto& [args, expected] : cases) {
    SCOPED_TRACE(args);
    ASSERT_EQ(answer("set_username", args), "null");
    EXPECT_EQ(text(*c, store::kv_keys::USERNAME), expected);
    EXPECT_EQ(store::kv_get_bytes(*c->store, store::kv_keys::USERNAME).value().has_value(), true) << "a row, null or not";
    const auto me = client::current_me(*c);
    if (expected) {
      // Looks the name up on the server, so a name stored just locally would fail here.
      EXPECT_NE(answer("lookup", R"({"query":")" + *expected + R"("})").find(me->user_id), std::string::npos);
    }
  }
}

TEST_F(ProfileCommands, UserNameRefusalsKeepTheOldOne) {
  auto a = online("a");
  auto b = online("b");
  activate(a);
  ASSERT_EQ(answer("set_username", R"({"username":"ada"})"), "null");
  activate(b);
  ASSERT_EQ(answer("set_username", R"({"username":"bora"})"), "null");
  // "ADA" is lowered to "ada", which A holds, so the clash is found after normalising.
  EXPECT_EQ(answer("set_username", R"({"username":"ADA"})"), "error: kullanıcı adı alınmış");
  EXPECT_EQ(text(*b, store::kv_keys::USERNAME), "bora");

  // Silence comes before the drop; the other way round, the client could reconnect and be online
  // again.
  server_->set_silent(true);
  server_->drop_connections();
  // The client notices the lost connection a little later, and the next command needs it to be
  // offline.
  ASSERT_TRUE(client::testing::eventually([&] { return !client::is_online(*b); }));
  EXPECT_EQ(answer("set_username", R"({"username":"cem"})"), "error: çevrimdışı");
  EXPECT_EQ(text(*b, store::kv_keys::USERNAME), "bora");
}

TEST_F(ProfileCommands, ConcurrentUserNameChangesStoreWhatTheServerHasLast) {
  client::Me me;
  auto c = online("p", &me);
  // Keeps the first request unanswered, which leaves its command in the middle of its work while
  // the second is started.
  server_->set_request_fault("set_username", testserver::RequestFault::held);
  const auto first = invoke_json("set_username", R"({"username":"bir"})");
  // Tasks run side by side: the second starts once the first holds the lock, so their order is known.
  ASSERT_TRUE(server_->wait_until([&] { return server_->received("set_username") >= 1; }));
  const auto second = invoke_json("set_username", R"({"username":"iki"})");
  // Lifted before the release, so the second request gets a normal reply instead of being held
  // too.
  server_->set_request_fault("set_username", testserver::RequestFault::none);
  server_->release_held();
  EXPECT_EQ(answer_of(first).text, "null");
  EXPECT_EQ(answer_of(second).text, "null");
  // If the second command didn't wait for the first, the late reply to "bir" could overwrite "iki"
  // in the store while the server had "iki".
  EXPECT_EQ(text(*c, store::kv_keys::USERNAME), "iki");
  EXPECT_EQ(answer("lookup", R"({"query":"iki"})"), R"({"userId":")" + me.user_id + R"(","username":"iki"})");
}

// Runs the lookup test once for each value of the server option. The expected answers are
// identical, so the page can't tell the modes apart.
class LookupCommand : public ProfileCommands, public ::testing::WithParamInterface<bool> {
 protected:
  bool nulls() const override { return GetParam(); }
};

TEST_P(LookupCommand, ByNameOrIdAndUnknown) {
  client::Me me;
  auto c = online("p", &me);
  const std::string found = R"({"userId":")" + me.user_id + R"(","username":null})";
  EXPECT_EQ(answer("lookup", R"({"query":")" + me.user_id + R"("})"), found) << "no user name yet";
  ASSERT_EQ(answer("set_username", R"({"username":"ada"})"), "null");
  const std::string named = R"({"userId":")" + me.user_id + R"(","username":"ada"})";
  EXPECT_EQ(answer("lookup", R"({"query":"ada"})"), named);
  EXPECT_EQ(answer("lookup", R"({"query":"@ada"})"), named) << "the at sign the page sends";
  EXPECT_EQ(answer("lookup", R"({"query":")" + me.user_id + R"("})"), named);
  // Unlike set_username, lookup doesn't lower the query. It drops the at sign, but "Ada" does not
  // match "ada".
  EXPECT_EQ(answer("lookup", R"({"query":"Ada"})"), "error: kullanıcı bulunamadı") << "the query goes as given";
}

INSTANTIATE_TEST_SUITE_P(ServerNulls, LookupCommand, ::testing::Bool(), client::testing::absent_member_name);

TEST_F(ProfileCommands, NamesAndAbout) {
  client::Me b_me;
  // B is marked as not having A's profile, so the flag has to change for the wait below to
  // succeed.
  auto a = talking_pair(b_me, false);

  // 70 letters with two spaces on both sides: trimmed to 70, then cut to 64.
  const std::string seventy(70, 'x');
  ASSERT_EQ(answer("set_name", R"({"name":"  )" + seventy + R"(  "})"), "null");
  EXPECT_EQ(text(*a, store::kv_keys::NAME), std::string(64, 'x'));
  // Loads the contact afresh at each poll, since the sending side updates the stored row and not
  // an object held here.
  const auto profile_sent = [&] { return store::load_contact(*a->store, b_me.user_id).value()->profile_sent; };
  ASSERT_TRUE(client::testing::eventually(profile_sent));
  EXPECT_EQ(answer("set_name", R"({"name":"   "})"), "error: ad boş olamaz");
  // The blank name stops the whole command, so the about text sent with it isn't stored either.
  EXPECT_EQ(answer("set_profile", R"({"name":" ","about":"yeni"})"), "error: ad boş olamaz");
  EXPECT_EQ(text(*a, store::kv_keys::NAME), std::string(64, 'x'));
  EXPECT_FALSE(text(*a, store::kv_keys::ABOUT)) << "nothing changed";

  // Taken just before the command, so that the earlier profile send isn't counted as the new one.
  const std::size_t sends = server_->received("send");
  // A null name is accepted where a blank one is refused. An empty about is stored as an empty
  // text, not as null.
  ASSERT_EQ(answer("set_profile", R"({"name":null,"about":""})"), "null");
  EXPECT_EQ(text(*a, store::kv_keys::ABOUT), "");
  EXPECT_TRUE(server_->wait_until([&] { return server_->received("send") > sends; })) << "a profile to B";
}

TEST_F(ProfileCommands, SetActiveReportsOnlyOnlineAndWhenSharing) {
  register_offline("off");
  auto off = open("off");
  activate(off);
  EXPECT_EQ(answer("set_active", R"({"active":false})"), "null");
  // Offline there is nothing to report to, but the local flag still follows the page.
  EXPECT_FALSE(account(*off).presence->user_active);

  auto c = online("p");
  // Lets the session's opening requests arrive before the baseline is read.
  ASSERT_TRUE(server_->wait_until([&] { return server_->received("watch_presence") >= 1; }));
  const std::size_t before = server_->received("set_active");
  struct Case {
    const char* what;
    std::function<void()> settings;
    std::size_t requests;
  };
  // The rows build on one another, since settings stay in the store: the first relies on the fresh
  // profile's defaults. Settings that can't be read count as not sharing, so nothing is sent.
  const Case cases[] = {
      {"sharing on", [] {}, 1},
      {"sharing off",
       [&] {
         store::Settings s = store::Settings::defaults();
         s.share_presence = false;
         ASSERT_TRUE(store::kv_put(*c->store, store::kv_keys::SETTINGS, s));
       },
       0},
      {"unreadable settings", [&] { ASSERT_TRUE(store::kv_set_string(*c->store, store::kv_keys::SETTINGS, "{")); }, 0},
  };
  std::size_t expected = before;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    row.settings();
    ASSERT_EQ(answer("set_active", R"({"active":false})"), "null");
    // The server's count runs on across rows, so the expected total does too: before + 1, and then
    // unchanged twice.
    expected += row.requests;
    EXPECT_EQ(server_->received("set_active"), expected);
    EXPECT_FALSE(account(*c).presence->user_active);
    // Put back to true, or the next row would find the flag already false and prove nothing.
    account(*c).presence->user_active = true;
  }
}

TEST_F(ProfileCommands, ApplyPresencePublishesThenSendsTheProfile) {
  client::Me b_me;
  // B is marked as having A's profile and presence, so a later send is the command's doing.
  auto a = talking_pair(b_me, true);
  // Waits for the opening requests of both sessions before the counts are taken.
  ASSERT_TRUE(server_->wait_until([&] { return server_->received("watch_presence") >= 2; }));
  const std::size_t tokens = server_->received("set_presence_token");
  const std::size_t sends = server_->received("send");
  ASSERT_EQ(answer("apply_presence"), "null");
  // Checked without waiting: the token must have reached the server by the time the command
  // answers. The profile may follow later, so the next check waits.
  EXPECT_EQ(server_->received("set_presence_token"), tokens + 1);
  EXPECT_TRUE(server_->wait_until([&] { return server_->received("send") > sends; }));
}

TEST_F(ProfileCommands, SetLanguageSetsTheFlagAndWritesTheFile) {
  store::testing::TempDir data;
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied into a string, because setenv may invalidate the pointer that getenv returned.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("XDG_DATA_HOME", (data.path() / "xdg").c_str(), 1);
  // The match is exact and case-sensitive: "en" alone selects English, and "EN", "en-US" and an
  // empty text fall back to Turkish.
  const std::pair<const char*, bool> cases[] = {{"en", true}, {"EN", false}, {"", false}, {"tr", false}, {"en-US", false}};
  for (const auto& [lang, english] : cases) {
    SCOPED_TRACE(lang);
    ASSERT_EQ(answer("set_language", std::string(R"({"lang":")") + lang + R"("})"), "null");
    EXPECT_EQ(ENGLISH_UI.load(), english);
    // Built from the directory set in the environment above, so the test reads the file the
    // command wrote.
    const auto file = desktop::language_file_path(data.path() / "xdg");
    ASSERT_TRUE(file);
    std::ifstream in(*file);
    std::string written;
    std::getline(in, written);
    EXPECT_EQ(written, english ? "en" : "tr");
  }
  // The flag and the variable both belong to the process, so later tests would inherit them.
  set_english_ui(false);
  // A variable that wasn't set is removed again, as an empty value is not the same as none.
  if (saved) {
    ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
}  // namespace lumbrio::bridge::testing
