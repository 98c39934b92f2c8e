// Logout and login through the dispatcher, with their arguments as the page
// sends them, against the test server; the restart is recorded.
#include "apps/desktop/main/bridge/tests/bridge_fixture.h"

#include "apps/desktop/accounts/saved_accounts.h"
#include "apps/desktop/client/session/conn_status.h"
#include "apps/desktop/main/bridge/command_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace lumbrio::bridge::testing {
namespace {

namespace fs = std::filesystem;

// Tests bring profiles online on a real test server, pass them to the dispatcher with
// hold_accounts(), then run commands and check the answer, the folders, the server and the restart
// count.
class ParkCommands : public BridgeTest {
 protected:
  void SetUp() override {
    server_.start();
    // Year-long timers, so neither comes due while a test runs.
    timings_.idle = std::chrono::hours(24 * 365);
    timings_.ping_interval = std::chrono::hours(24 * 365);
    Services services;
    // Minimal memory and a single pass keep the password work cheap enough for tests.
    services.park = {.credentials = &credentials_, .cost = {.memory_kib = 8, .passes = 1}};
    // Counts instead of restarting. The counter is atomic because the test polls it while a
    // command may still be running.
    services.restart = [this]() -> Result<void> {
      ++restarts_;
      return {};
    };
    start(command_table(), true, std::move(services));
  }

  // Registers before opening, so the client comes up with an identity and connects. The awaited
  // number of ONLINE events grows with each call: the second profile waits for the second event
  // and can't pass on the first one's.
  std::shared_ptr<client::Client> online(const std::string& profile, client::Me* me = nullptr) {
    const client::Me registered = register_at(server_, profile);
    if (me) *me = registered;
    auto c = open(profile);
    EXPECT_TRUE(client::testing::wait_conn(*events_, client::conn_status::ONLINE, ++sessions_));
    return c;
  }

  // The open accounts as the program holds them, the first one active.
  std::shared_ptr<accounts::Accounts> hold_accounts() {
    // The qualified ClientTest::accounts_ is the base fixture's list of opened profiles, a
    // different member from the accounts_ used below. Its first entry becomes the active account,
    // so the order of online() calls matters.
    auto held = std::make_shared<accounts::Accounts>(
        accounts::AccountsConfig{.app_handle = hub_, .root = root_.path(), .prefix = "", .fixed = false, .open = {}},
        ClientTest::accounts_, ClientTest::accounts_.front()->client->profile);
    // The dispatcher shares this object with the caller, so a test can see in held what a command
    // changed.
    accounts_->set_list(AccountList{held, runtime().blocking});
    activate(held->active()->client);
    return held;
  }

  std::string answer(const std::string& name, const std::string& json) {
    const Answered a = call(name, json);
    return a.kind == Answer::Kind::error ? "error: " + a.text : a.text;
  }

  testserver::TestServer server_{client::testing::server_options(false)};
  std::size_t sessions_ = 0;
  std::atomic<int> restarts_{0};
};

TEST_F(ParkCommands, LogoutOfOneOfTwoAccountsRestartsIntoTheOther) {
  client::Me me;
  online("a", &me);
  online("b");
  auto held = hold_accounts();
  // Four characters, under the minimum of eight: refused with no restart.
  EXPECT_EQ(answer("logout", R"({"password":"kısa"})"), "error: şifre en az 8 karakter olmalı");
  EXPECT_EQ(restarts_, 0);

  EXPECT_EQ(answer("logout", R"({"password":"doğru parola"})"), "null");
  // The answer may arrive before the restart hook has run, so the count is polled.
  EXPECT_TRUE(client::testing::eventually([&] { return restarts_ == 1; }));
  EXPECT_TRUE(fs::exists(folder("a") / "cikis"));
  EXPECT_TRUE(server_.parked_box(me.user_id));
  ASSERT_EQ(held->clients().size(), 1u);
  EXPECT_EQ(held->active_name(), "b");
  // The list on disk is checked apart from the one in memory; both must have dropped "a" and made
  // "b" active.
  EXPECT_EQ(accounts::read_saved(root_.path()), (accounts::Saved{{"b"}, "b"}));
}

TEST_F(ParkCommands, LoginFetchesTheBoxThenRestarts) {
  client::Me me;
  online("a", &me);
  hold_accounts();
  ASSERT_EQ(answer("logout", R"({"password":"doğru parola"})"), "null");
  // The logged-out account is still the active client here, so even the right password is refused.
  EXPECT_EQ(answer("login_account", R"({"query":")" + me.user_id + R"(","password":"doğru parola","serverUrl":")" +
                                         server_.address() + R"("})"),
            "error: bu bilgisayarda zaten bir hesap açık");

  // An unregistered profile becomes active, which is what lets the login go ahead.
  activate(open("fresh"));
  // A wrong password leaves the box on the server: the same login with the right one succeeds
  // next.
  EXPECT_EQ(answer("login_account", R"({"query":")" + me.user_id + R"(","password":"yanlış parola","serverUrl":")" +
                                         server_.address() + R"("})"),
            "error: wrong password");
  EXPECT_EQ(answer("login_account", R"({"query":")" + me.user_id + R"(","password":"doğru parola","serverUrl":")" +
                                         server_.address() + R"("})"),
            "null");
  // One restart from the logout and one from the login that worked.
  EXPECT_TRUE(client::testing::eventually([&] { return restarts_ == 2; }));
  EXPECT_TRUE(fs::exists(folder("fresh") / "giris.json"));
  EXPECT_EQ(answer("logout", "{}"),
            "error: invalid args `password` for command `logout`: command logout missing required key password");
}

}  // namespace
}  // namespace lumbrio::bridge::testing
