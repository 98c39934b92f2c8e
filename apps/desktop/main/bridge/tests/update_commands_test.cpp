/*
 * Sends the update commands through the dispatcher while a recording desktop, a recording launcher
 * and a test clock take the place of the real ones, so no installer runs and the program does not
 * end. The fixture shares one update state with the dispatcher: a test can set it from outside,
 * run a command and read what changed. The check by hand is the one test that needs a registered
 * account and a connection to the test server.
 */
#include "apps/desktop/main/bridge/update_commands.h"

#include "apps/desktop/client/media/sealed_file.h"
#include "apps/desktop/client/session/conn_status.h"
#include "apps/desktop/main/bridge/command_table.h"
#include "apps/desktop/main/bridge/tests/bridge_fixture.h"
#include "apps/desktop/store/private_files.h"
#include "apps/desktop/update/installer.h"
#include "apps/desktop/update/tests/update_fixture.h"
#include "apps/desktop/update/texts.h"
#include "tests/server/test_server.h"

#include <gtest/gtest.h>

namespace lumbrio::bridge::testing {
namespace {

using K = Answer::Kind;
using update::testing::RecordingDesktop;
using update::testing::RecordingLauncher;

class UpdateCommands : public BridgeTest {
 protected:
  // The state has to be managed before the first call, as the update commands work on the one the
  // dispatcher holds.
  void SetUp() override {
    server_.start();
    start(command_table());
    dispatcher_->manage(state_);
  }

  // Members are initialised in the order they are declared, so the desktop and the launcher must
  // stay above the state, which copies both pointers into its environment.
  std::shared_ptr<RecordingDesktop> desktop_ = std::make_shared<RecordingDesktop>();
  std::shared_ptr<RecordingLauncher> launcher_ = std::make_shared<RecordingLauncher>();
  std::shared_ptr<update::UpdateState> state_ = std::make_shared<update::UpdateState>(update::UpdateEnv{
      .app_handle = hub_,
      .desktop = desktop_,
      .runtime = runtime().tasks.get_executor(),
      .blocking = runtime().blocking,
      .current = "0.13.9",
      .public_key = update::testing::ReleaseKey().public_key(),
      .clock = clock_,
      .launcher = launcher_,
  });
  testserver::TestServer server_{client::testing::server_options(false)};
  store::testing::TempDir downloads_;
};

TEST_F(UpdateCommands, StatusRightAfterStart) {
  const Answered a = call("update_state");
  EXPECT_EQ(a.kind, K::json);
  EXPECT_EQ(a.text,
            R"({"current":"0.13.9","phase":"idle","version":null,"notes":"","size":0,"progress":0.0,"error":null})");
}

TEST_F(UpdateCommands, CheckAnswersTheStatusItLeft) {
  register_at(server_, "p1");
  auto client = open("p1");
  // The check goes through this client's connection, so it has to be online before the command is
  // sent.
  ASSERT_TRUE(client::testing::wait_conn(*events_, client::conn_status::ONLINE));
  activate(client);
  // An offer of JSON null means there is no newer release, which ends the check in the phase
  // "latest".
  server_.set_update_offer(testserver::UpdateOffer{.info_json = "null", .file = {}});

  const Answered a = call("check_update");
  EXPECT_EQ(a.kind, K::json);
  EXPECT_EQ(a.text,
            R"({"current":"0.13.9","phase":"latest","version":null,"notes":"","size":0,"progress":0.0,"error":null})");
  EXPECT_TRUE(page_->events.wait_count([](const client::testing::Event& e) { return e.name == "update"; }, 2))
      << "checking, then latest";
}

TEST_F(UpdateCommands, InstallsOnlyAReadyUpdateInTheForeground) {
  EXPECT_EQ(call("install_update").text, update::texts::NOTHING_TO_INSTALL);

  const std::vector<std::uint8_t> file(100, 7);
  const auto path = downloads_.path() / "Setup.exe";
  ASSERT_TRUE(store::write_private_file(path, file));
  // Puts the state straight into the ready phase without a download. Size and hash are taken from
  // the very bytes written above, so the status agrees with the file on disk.
  state_->change([&](update::UpdateStatus& s) {
    s.phase = update::phase::READY;
    s.size = file.size();
    s.sha256 = client::media::sha256_hex(file);
    s.installer = path;
  });
  const Answered a = call("install_update");
  EXPECT_EQ(a.kind, K::json);
  EXPECT_EQ(a.text, "null");
  ASSERT_EQ(launcher_->starts.entries().size(), 1u);
  EXPECT_EQ(launcher_->starts.entries()[0].args, (std::vector<std::string>{"/S", "/R", "/UPDATE"}));
  // The clock may move only once the exit timer is asleep on it; advanced earlier, the timer would
  // start from the later time and the exit would not come.
  ASSERT_TRUE(client::testing::wait_sleeping(*clock_, update::EXIT_AFTER_INSTALL));
  clock_->advance(update::EXIT_AFTER_INSTALL);
  EXPECT_TRUE(desktop_->exits.wait_count([](int) { return true; }));
}

// The command sets a second flag for the rings, which outlives this fixture; ending with false
// leaves that one down for later tests too.
TEST_F(UpdateCommands, InCallFlagFollowsTheFrontEnd) {
  EXPECT_EQ(call("set_in_call", R"({"on":true})").text, "null");
  EXPECT_TRUE(state_->in_call.load());
  EXPECT_EQ(call("set_in_call", R"({"on":false})").text, "null");
  EXPECT_FALSE(state_->in_call.load());
}

}  // namespace
}  // namespace lumbrio::bridge::testing
