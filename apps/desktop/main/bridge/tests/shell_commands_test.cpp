// The shell commands through the dispatcher, over the test host's recording
// shell and an autostart entry in a temporary configuration folder.
#include "apps/desktop/main/bridge/tests/bridge_fixture.h"

#include "apps/desktop/main/account_shell.h"
#include "apps/desktop/main/autostart.h"
#include "base/ui_text.h"
#include "tests/headless/recording_shell.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace lumbrio::bridge::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The language file goes to a temporary data folder while this lives.
class TemporaryDataHome {
 public:
  // Copies the old value into a string, because the pointer from getenv may stop being valid once
  // setenv changes the variable.
  explicit TemporaryDataHome(const std::filesystem::path& folder) {
    if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  }
  // A variable that was not set before is removed again; setting it to "" would not be the same
  // state.
  ~TemporaryDataHome() {
    if (saved_) {
      ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
  }

 private:
  std::optional<std::string> saved_;
};

// Commands reach the recorder through a link that starts out detached, so a test sees the state
// without a main window until it calls open_window().
class ShellCommands : public BridgeTest {
 protected:
  void SetUp() override {
    capture_protection_ = desktop::account_shell(link_to_shell_).capture_protection;
    activate(open("p1"));
    Services services;
    services.shell = link_to_shell_;
    services.autostart = autostart_;
    start(command_table(), true, std::move(services));
  }
  // The lock flag and the language outlive the fixture and would leak into the next test. The link
  // is shared and may outlive shell_ too, so it lets go of the recorder while that still exists.
  void TearDown() override {
    APP_LOCKED = false;
    set_english_ui(false);
    link_to_shell_->detach();
  }
  // The main window exists from now on.
  void open_window() {
    // The link comes first, then the window. Clearing at the end drops the calls this setup
    // recorded, so a test sees its own alone.
    link_to_shell_->attach(&shell_);
    shell_.open_main_window(true, "Lumbrio", {});
    shell_.clear();
  }

  headless::RecordingShell shell_;
  std::shared_ptr<desktop::ShellLink> link_to_shell_ = std::make_shared<desktop::ShellLink>();
  std::shared_ptr<desktop::XdgAutostart> autostart_ =
      std::make_shared<desktop::XdgAutostart>(root_.path() / "config", "/opt/lumbrio/lumbrio");
};

TEST_F(ShellCommands, SetLockedSetsTheFlagTheNotificationsRead) {
  EXPECT_EQ(call("set_locked", R"({"locked":true})").text, "null");
  EXPECT_TRUE(APP_LOCKED.load());
  EXPECT_EQ(call("set_locked", R"({"locked":false})").text, "null");
  EXPECT_FALSE(APP_LOCKED.load());
  EXPECT_EQ(call("set_locked", R"({"locked":"true"})").text,
            "invalid args `locked` for command `set_locked`: invalid type: string \"true\", expected a boolean");
}

// The link is trimmed but its case is kept. Inside the raw string, \n is a JSON escape, so the
// third link really contains a line break. The two refused links are missing from the recorded
// calls; the last one reached the opener and failed there.
TEST_F(ShellCommands, OpenLinkHandsOnlyACheckedLinkToTheOpener) {
  open_window();
  EXPECT_EQ(call("open_link", R"({"url":"  HTTPS://Ornek.com/A  "})").text, "null");
  EXPECT_EQ(call("open_link", R"({"url":"file:///etc/passwd"})").text, "geçersiz bağlantı");
  EXPECT_EQ(call("open_link", R"({"url":"https://a.com/x\ny"})").text, "geçersiz bağlantı");
  shell_.fail_links("tarayıcı yok");
  EXPECT_EQ(call("open_link", R"({"url":"https://ornek.com"})").text, "tarayıcı yok") << "the opener's own text";
  EXPECT_THAT(shell_.calls(), ElementsAre("open_link HTTPS://Ornek.com/A", "open_link https://ornek.com"));
}

// The last read shows that a refused argument leaves the setting as it was.
TEST_F(ShellCommands, AutostartReadsBackWhatWasSetAndTakesOnlyABoolean) {
  EXPECT_EQ(call("get_autostart").text, "false");
  EXPECT_EQ(call("set_autostart", R"({"on":true})").text, "null");
  EXPECT_EQ(call("get_autostart").text, "true");
  EXPECT_EQ(call("set_autostart", R"({"on":false})").text, "null");
  EXPECT_EQ(call("get_autostart").text, "false");
  EXPECT_EQ(call("set_autostart", R"({"on":"true"})").text,
            "invalid args `on` for command `set_autostart`: invalid type: string \"true\", expected a boolean");
  EXPECT_EQ(call("get_autostart").text, "false");
}

// Without a window the command answers with an error; with one, even switching off what was never
// on is passed to the shell.
TEST_F(ShellCommands, CaptureProtectionNeedsTheMainWindow) {
  EXPECT_EQ(call("set_capture_protection", R"({"on":true})").text, "pencere yok");
  open_window();
  EXPECT_EQ(call("set_capture_protection", R"({"on":false})").text, "null") << "never protected: nothing to undo";
  EXPECT_EQ(call("set_capture_protection", R"({"on":true})").text, "null");
  EXPECT_THAT(shell_.calls(), ElementsAre("capture_protection off", "capture_protection on"));
}

// Three states are tried: no shell, a window without a tray, and a tray. The menu is rebuilt in
// the last one alone.
TEST_F(ShellCommands, SetLanguageRebuildsTheTrayMenuWhenThereIsOne) {
  // Must be in place before the first set_language, which writes the language file.
  const TemporaryDataHome data(root_.path() / "data");
  EXPECT_EQ(call("set_language", R"({"lang":"en"})").text, "null") << "no shell: nothing to rebuild";
  open_window();
  EXPECT_THAT(shell_.calls(), IsEmpty());
  ASSERT_TRUE(shell_.install_tray({}));
  // Drops what installing the tray recorded, so the check below sees the rebuilds alone.
  shell_.clear();
  EXPECT_EQ(call("set_language", R"({"lang":"en"})").text, "null");
  // The language code is compared with its case: "EN" is not taken as English, and the menu goes
  // back to Turkish without an error.
  EXPECT_EQ(call("set_language", R"({"lang":"EN"})").text, "null");
  EXPECT_THAT(shell_.calls(), ElementsAre("tray_menu ac=Open Lumbrio,cik=Quit completely",
                                          "tray_menu ac=Lumbrio'ı aç,cik=Tamamen kapat"));
}

}  // namespace
}  // namespace lumbrio::bridge::testing
