/*
 * Tests the background update loops by moving a manual clock: a test waits until a loop is parked
 * in a sleep of a known length, then advances by exactly that length. A parked sleep also shows
 * that the step before it is over, and its length tells how that step ended, as AFTER_SUCCESS or
 * AFTER_FAILURE. The install tests go on from a ready state through the idle watch and the check
 * of the file to the launcher and the app's exit. A recording launcher takes the place of the real
 * one except in the last test, which runs a script.
 */
#include "apps/desktop/update/update_task.h"

#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/private_files.h"
#include "apps/desktop/update/installer.h"
#include "apps/desktop/update/tests/update_fixture.h"
#include "apps/desktop/update/texts.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace lumbrio::update {
namespace {

using namespace testing;
using client::testing::wait_sleeping;
using namespace std::chrono_literals;

// The arguments for an install with `background` false; BACKGROUND below adds two for a window
// that is hidden or minimised.
const std::vector<std::string> FOREGROUND = {"/S", "/R", "/UPDATE"};
const std::vector<std::string> BACKGROUND = {"/S", "/R", "/UPDATE", "/ARGS", "--arka-plan"};

TEST(IdleWatch, InstallsWhenNobodyUsesTheWindow) {
  struct Case {
    const char* what;
    WindowLook window;
    bool ready;
    bool in_call;
    int installs_at;  // the first look that installs; 0: none of 30
    bool background;
  };
  // A hidden or minimised window installs at the first look, an unfocused one at the tenth.
  // Unknown answers count as unfocused, not as hidden, so they mean the longer wait.
  const Case cases[] = {
      {"hidden in the tray", {false, false, false}, true, false, 1, true},
      {"minimised", {true, true, false}, true, false, 1, true},
      {"on the screen without focus", {true, false, false}, true, false, 10, false},
      {"nothing could be asked", {std::nullopt, std::nullopt, std::nullopt}, true, false, 10, false},
      {"on the screen and focused", {true, false, true}, true, false, 0, false},
      {"during a call", {false, false, false}, true, true, 0, false},
      {"nothing ready", {false, false, false}, false, false, 0, false},
  };
  for (const auto& c : cases) {
    IdleWatch watch;
    int first = 0;
    // Three answers in one: empty means do not install yet, otherwise the value says whether to
    // install in the background.
    std::optional<bool> background;
    for (int look = 1; look <= 30 && first == 0; ++look) {
      background = watch.look(c.window, c.ready, c.in_call);
      if (background) first = look;
    }
    EXPECT_EQ(first, c.installs_at) << c.what;
    if (first != 0) {
      EXPECT_EQ(*background, c.background) << c.what;
    }
  }
}

TEST(IdleWatch, FocusStartsTheCountAgain) {
  IdleWatch watch;
  const WindowLook focused{true, false, true};
  const WindowLook unfocused{true, false, false};
  // Nine looks, one short of the ten that install; the focused look after them must throw the
  // count away.
  for (int i = 0; i < 9; ++i) EXPECT_FALSE(watch.look(unfocused, true, false));
  EXPECT_FALSE(watch.look(focused, true, false));
  for (int i = 0; i < 9; ++i) EXPECT_FALSE(watch.look(unfocused, true, false)) << i;
  // Equals false only when a value is present, so this also proves that an install was due.
  EXPECT_EQ(watch.look(unfocused, true, false), false) << "the 10th look in a row without focus";
}

class UpdateTask : public UpdateTest {
 protected:
  // Picks the fixture's accounts that belong to the given clients, in the clients' order. The
  // first client's profile is handed on as the chosen one, so the list must not be empty.
  std::shared_ptr<accounts::Accounts> accounts_of(const std::vector<std::shared_ptr<client::Client>>& clients) {
    std::vector<accounts::AccountPtr> list;
    for (const auto& c : clients)
      for (const auto& a : ClientTest::accounts_)
        if (a->client == c) list.push_back(a);
    return std::make_shared<accounts::Accounts>(
        accounts::AccountsConfig{.app_handle = events_, .root = root_.path(), .prefix = "", .fixed = true,
                                 .open = {}, .clock = clock_},
        std::move(list), clients.front()->profile);
  }
  void start_task(const std::shared_ptr<UpdateState>& state, const std::shared_ptr<accounts::Accounts>& accounts) {
    start_update_task(state, accounts);
    // Several tests pass a temporary, so without this the test itself would hold no reference to
    // the accounts while the loops run.
    kept_.push_back(accounts);
  }
  // Lets the clock pass `d` once a sleep of exactly `d` is parked.
  void pass(std::chrono::milliseconds d, std::size_t sleepers = 1) {
    // The sleep has to be parked first: one begun after the advance would count from the later
    // time and stay asleep.
    ASSERT_TRUE(wait_sleeping(*clock_, d, sleepers));
    clock_->advance(d);
  }

  std::vector<std::shared_ptr<accounts::Accounts>> kept_;
};

TEST_F(UpdateTask, TellsOnceThatANewVersionIsInstalled) {
  register_offline("a");
  ASSERT_TRUE(store::kv_set_string(*raw_store("a"), store::kv_keys::LAST_VERSION, "0.13.8"));
  auto client = open("a");
  auto accounts = accounts_of({client});

  start_task(make_state(), accounts);
  // The first sleep comes after the notice, so once it is parked the notice is settled.
  ASSERT_TRUE(wait_sleeping(*clock_, FIRST_CHECK_AFTER));
  EXPECT_EQ(desktop_->notices.entries(),
            (std::vector<Notice>{{"Lumbrio güncellendi", "Sürüm 0.13.9 kuruldu."}}));
  EXPECT_EQ(*store::kv_get_string(*client->store, store::kv_keys::LAST_VERSION), "0.13.9");

  start_task(make_state(), accounts);  // the next start
  // Two sleepers, since the first task is still parked in the same wait.
  ASSERT_TRUE(wait_sleeping(*clock_, FIRST_CHECK_AFTER, 2));
  EXPECT_EQ(desktop_->notices.entries().size(), 1u);
}

TEST_F(UpdateTask, ChecksThroughAnOnlineAccountOnItsSchedule) {
  register_offline("a");
  auto offline = open("a");
  auto connected = online("b");
  server_.set_update_offer(testserver::UpdateOffer{.info_json = "null", .file = {}});
  auto state = make_state();
  start_task(state, accounts_of({offline, connected}));

  pass(FIRST_CHECK_AFTER);
  ASSERT_TRUE(wait_sleeping(*clock_, AFTER_SUCCESS)) << "checked through b although a is active";
  EXPECT_EQ(server_.received("update_info"), 1u);
  EXPECT_EQ(state->status().phase, phase::LATEST);

  auto bad = offer("0.14.0", installer_bytes(10));
  // Changed after signing, so this check fails on the signature and the task takes the failure's
  // wait.
  bad.size = 11;
  server_.set_update_offer(served(bad, installer_bytes(10)));
  pass(AFTER_SUCCESS);
  ASSERT_TRUE(wait_sleeping(*clock_, AFTER_FAILURE)) << "a failed check is tried again after 15 minutes";
  EXPECT_EQ(state->status().error, std::string(texts::BAD_SIGNATURE));

  const auto file = installer_bytes(1000);
  // Set before the clock moves, because moving it sets off the check that reads the offer.
  server_.set_update_offer(served(offer("0.14.0", file), file));
  pass(AFTER_FAILURE);
  ASSERT_TRUE(wait_sleeping(*clock_, AFTER_SUCCESS));
  EXPECT_EQ(state->status().phase, phase::READY);
  pass(AFTER_SUCCESS);
  ASSERT_TRUE(wait_sleeping(*clock_, AFTER_SUCCESS));
  EXPECT_EQ(desktop_->notices.entries(),
            (std::vector<Notice>{{"Lumbrio güncellemesi hazır",
                                  "Sürüm 0.14.0 indirildi. Uygulamayı kullanmadığın bir anda kendiliğinden kurulacak."}}))
      << "one notice per version, not one per check";
}

TEST_F(UpdateTask, WithNobodyOnlineLooksAgainEveryMinute) {
  register_offline("a");
  auto accounts = accounts_of({open("a")});
  start_task(make_state(), accounts);
  pass(FIRST_CHECK_AFTER);
  // The task's minute and the auto-install loop's.
  pass(NONE_ONLINE, 2);
  ASSERT_TRUE(wait_sleeping(*clock_, NONE_ONLINE, 2));
  EXPECT_EQ(server_.received("update_info"), 0u);
}

TEST_F(UpdateTask, StoppedLoopsEndAtTheirWaitsAndLetTheStateGo) {
  register_offline("a");
  auto accounts = accounts_of({open("a")});
  auto state = make_state();
  start_task(state, accounts);
  pass(FIRST_CHECK_AFTER);
  ASSERT_TRUE(wait_sleeping(*clock_, NONE_ONLINE, 2)) << "the task's minute and the auto-install loop's";
  state->loops().stop();
  // A running loop holds the state, so a use count of 1 leaves just the test's own pointer.
  EXPECT_TRUE(client::testing::eventually([&] { return clock_->sleepers(NONE_ONLINE) == 0 && state.use_count() == 1; }))
      << "still sleeping: " << clock_->sleepers(NONE_ONLINE) << ", holders of the state: " << state.use_count();
  start_task(state, accounts);  // nothing starts in a stopped group
  EXPECT_TRUE(client::testing::eventually([&] { return state.use_count() == 1; }));
  EXPECT_EQ(clock_->sleepers(NONE_ONLINE), 0u);
}

TEST_F(UpdateTask, AutoInstallWaitsForTheCallToEnd) {
  auto state = make_state();
  const auto file = installer_bytes(500);
  make_ready(*state, file);
  desktop_->set_look(WindowLook{false, false, false});
  // Set before the loop starts: with a hidden window and a ready installer its first look would
  // otherwise install.
  state->in_call = true;
  boost::asio::co_spawn(runtime().tasks, run_auto_install(state), boost::asio::detached);

  for (int look = 0; look < 3; ++look) pass(AUTO_INSTALL_PERIOD);
  // The third look must have read the flag before the call ends.
  ASSERT_TRUE(wait_sleeping(*clock_, AUTO_INSTALL_PERIOD));
  state->in_call = false;
  // The fourth look finds the call over. A hidden window needs a single look, so it installs at
  // once.
  pass(AUTO_INSTALL_PERIOD);
  ASSERT_TRUE(launcher_->starts.wait_count([](const Start&) { return true; }));
  const auto starts = launcher_->starts.entries();
  ASSERT_EQ(starts.size(), 1u) << "nothing during the call";
  EXPECT_EQ(starts[0].program, downloads_.path() / "Setup.exe");
  EXPECT_EQ(starts[0].args, BACKGROUND);

  EXPECT_TRUE(desktop_->exits.entries().empty());
  // The app leaves after a wait of its own, so no exit is recorded until the clock passes it.
  pass(EXIT_AFTER_INSTALL);
  EXPECT_TRUE(desktop_->exits.wait_count([](int) { return true; }));
}

TEST_F(UpdateTask, InstallerRunsOnlyAsDownloaded) {
  auto install = [&](UpdateState& state, bool background) {
    // get() blocks until the coroutine ends, so the reference to the state stays valid throughout.
    return boost::asio::co_spawn(runtime().tasks, run_installer(state, background), boost::asio::use_future).get();
  };
  auto state = make_state();
  EXPECT_EQ(install(*state, false).error().text(), texts::NOTHING_TO_INSTALL);

  const auto file = installer_bytes(500);
  make_ready(*state, file);
  auto changed = file;
  changed[0] ^= 1;
  ASSERT_TRUE(store::write_private_file(downloads_.path() / "Setup.exe", changed));
  EXPECT_EQ(install(*state, false).error().text(), texts::FILE_CHANGED);
  EXPECT_TRUE(launcher_->starts.entries().empty()) << "a changed file never runs";

  ASSERT_TRUE(store::write_private_file(downloads_.path() / "Setup.exe", file));
  // The refusal did not use the state up: with the right bytes back, the same one installs.
  ASSERT_TRUE(install(*state, false));
  ASSERT_EQ(launcher_->starts.entries().size(), 1u);
  EXPECT_EQ(launcher_->starts.entries()[0].args, FOREGROUND);
}

// Puts other bytes in the installer's place once it has been checked, then
// starts it for real.
class SwappingLauncher final : public Launcher {
 public:
  explicit SwappingLauncher(std::vector<std::uint8_t> other) : other_(std::move(other)) {}
  Result<void> start(const CheckedInstaller& installer, const std::vector<std::string>& args) override {
    const auto swap = installer.path.parent_path() / "swap";
    if (auto written = store::write_private_file(swap, other_); !written) return written;
    // Replaces the name, not the file behind it: a descriptor opened before still reads the
    // checked bytes.
    std::filesystem::rename(swap, installer.path);
    // By now the path leads to the other script, so a start by path would print "swapped".
    return system_launcher()->start(installer, args);
  }

 private:
  std::vector<std::uint8_t> other_;
};

TEST_F(UpdateTask, TheInstallerStartedIsTheFileChecked) {
  const auto out = downloads_.path() / "ran";
  // Both scripts write their word to the same place, so the output tells which one ran.
  auto script = [&](std::string_view word) {
    const std::string text = "#!/bin/sh\necho " + std::string(word) + " > '" + out.string() + ".part' && mv '" +
                             out.string() + ".part' '" + out.string() + "'\n";
    return std::vector<std::uint8_t>(text.begin(), text.end());
  };
  // `auto` makes a copy, which outlives the state made just for it; the launcher is the only part
  // changed.
  auto env = make_state()->env();
  env.launcher = std::make_shared<SwappingLauncher>(script("swapped"));
  UpdateState state(env);
  make_ready(state, script("checked"));

  ASSERT_TRUE(boost::asio::co_spawn(runtime().tasks, run_installer(state, false), boost::asio::use_future).get());
  ASSERT_TRUE(client::testing::eventually([&] { return std::filesystem::exists(out); }));
  std::ifstream in(out);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "checked\n");
}

}  // namespace
}  // namespace lumbrio::update
