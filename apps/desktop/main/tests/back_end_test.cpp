// The back end as the program and the test host assemble it, over a
// temporary data folder: its shell opens, an account added long after the
// start opens with what the start gave it, and it stops once.
#include "apps/desktop/main/back_end/back_end.h"

#include "apps/desktop/store/memory_credential_store.h"
#include "tests/headless/recording_shell.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <string>

namespace lumbrio::desktop {
namespace {

namespace fs = std::filesystem;

// Assembles a real back end over a temporary folder with credentials kept in memory. `start` only
// builds it; a test must still call `open` with a shell.
class BackEndTest : public ::testing::Test {
 protected:
  BackEndTest() {
    // The home and both XDG folders point below the temporary root, so a test neither reads nor
    // changes the data of the user who runs it.
    vars_ = {{"HOME", root_.path().string()},
             {"XDG_CONFIG_HOME", (root_.path() / "config").string()},
             {"XDG_DATA_HOME", (root_.path() / "data").string()}};
    options_ = StartupOptions{.profile = "default", .data_dir = root_.path() / "profiles", .env_profile = {}, .background = true};
  }

  Result<std::unique_ptr<BackEnd>> start() {
    return BackEnd::start(BackEndParts{.options = options_,
                                       .env = env_,
                                       .app_data = root_.path() / "roaming",
                                       .credentials = credentials_,
                                       .quit = [] {}});
  }

  // The reply of one command from the main page.
  static bridge::Reply call(bridge::Host& host, const std::shared_ptr<bridge::HostPage>& page, std::string name) {
    // The promise is shared with the callback because the reply may come from another thread, and
    // the callback may outlive this function's own variables.
    auto replied = std::make_shared<std::promise<bridge::Reply>>();
    auto answer = replied->get_future();
    host.invoke(page, std::move(name), bridge::JsonPayload{""}, {}, [replied](bridge::Reply r) { replied->set_value(std::move(r)); });
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    return answer.get();
  }

  store::testing::TempDir root_;
  std::map<std::string, std::string> vars_;
  // Reads `vars_` through the fixture at each lookup, and a name that is not in the map is unset,
  // not empty.
  Environment env_ = [this](const char* name) -> std::optional<std::string> {
    auto found = vars_.find(name);
    return found == vars_.end() ? std::nullopt : std::optional(found->second);
  };
  StartupOptions options_;
  store::MemoryCredentialStore credentials_;
};

TEST_F(BackEndTest, OpensTheShellAddsAnAccountLaterAndStopsOnce) {
  auto back_end = start();
  ASSERT_TRUE(back_end) << back_end.error().for_log();
  headless::RecordingShell shell;
  ASSERT_TRUE((*back_end)->open(shell));
  // The window has to come first and the tray last; it is hidden because the options ask for a
  // background start. `rfind` with position 0 tests only for a prefix, so the title and the menu
  // may change freely.
  const auto calls = shell.calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().rfind("open_main_window hidden ", 0), 0u) << calls.front();
  EXPECT_EQ(calls.back().rfind("tray ", 0), 0u) << calls.back();

  bridge::Host& host = (*back_end)->host();
  auto page = host.attach("main", [](std::string_view, std::optional<std::string_view>) {});
  const bridge::Reply added = call(host, page, "account_add");
  EXPECT_EQ(added.kind, bridge::Reply::Kind::ok) << added.body;
  const bridge::Reply listed = call(host, page, "accounts_list");
  // The reply to adding is searched for as it stands in the list's JSON, which shows that the new
  // account was registered and not just answered for.
  EXPECT_NE(listed.body.find(added.body), std::string::npos) << listed.body;
  host.detach(page);

  (*back_end)->stop();
  (*back_end)->stop();
  // Reached only when the second stop has returned too; the profiles folder must survive both.
  EXPECT_TRUE(fs::exists(root_.path() / "profiles"));
}

TEST_F(BackEndTest, StoppingEndsACommandInFlightAndAnswersTheLaterOnes) {
  auto back_end = start();
  ASSERT_TRUE(back_end) << back_end.error().for_log();
  headless::RecordingShell shell;
  ASSERT_TRUE((*back_end)->open(shell));
  auto asked = std::make_shared<std::promise<void>>();
  // Tells the test that the box has been asked for. The promise can be set once only, so this test
  // may open just one box.
  shell.on_asked([asked](const std::string&) { asked->set_value(); });
  bridge::Host& host = (*back_end)->host();
  auto page = host.attach("main", [](std::string_view, std::optional<std::string_view>) {});

  // The box waits for the user, who never answers it.
  auto replied = std::make_shared<std::promise<bridge::Reply>>();
  auto answer = replied->get_future();
  host.invoke(page, "dialog_message", bridge::JsonPayload{R"({"title":"Başlık","message":"Metin"})"}, {},
              [replied](bridge::Reply r) { replied->set_value(std::move(r)); });
  // Stopping before the box is up could meet the command before it is really under way, so the
  // test waits for it and then checks that no reply has come yet.
  ASSERT_EQ(asked->get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

  (*back_end)->stop();
  // The wait is zero on purpose: the pending command must already be answered when `stop` returns,
  // not some time later.
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  const bridge::Reply ended = answer.get();
  EXPECT_EQ(ended.kind, bridge::Reply::Kind::err);
  EXPECT_EQ(ended.body, R"("uygulama kapanıyor")");
  // A command sent after the stop gets the same error at once and is not left without a reply. The
  // body is JSON, hence the quotes inside the string.
  EXPECT_EQ(call(host, page, "accounts_list").body, R"("uygulama kapanıyor")");
}

TEST_F(BackEndTest, AFailedSetupIsAnErrorNotAHalfStartedBackEnd) {
  // The data folder is a file: no account can be opened in it.
  std::ofstream(root_.path() / "profiles") << "x";
  // The temporary stream was closed at the end of its statement, so the file already stands where
  // the data folder should be. `start` has to return an error, with no object to stop.
  auto back_end = start();
  EXPECT_FALSE(back_end);
}

}  // namespace
}  // namespace lumbrio::desktop
