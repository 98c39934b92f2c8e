// The shell's Qt-free steps over the test host's recording shell: the
// window and tray at setup, the tray's handlers, and the link check.
#include "apps/desktop/main/shell.h"
#include "apps/desktop/main/shell_update_desktop.h"

#include "apps/desktop/main/tray.h"
#include "apps/desktop/main/web_link.h"
#include "base/ui_text.h"
#include "tests/headless/recording_shell.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace lumbrio::desktop {
namespace {

using headless::RecordingShell;
using ::testing::ElementsAre;

// Each test runs a step against RecordingShell, which keeps one line of text per call, so
// comparing the whole list catches an extra or reordered call as well as a missing one. The tray
// and window tests hand the recording shell straight to the step, while the ShellLink tests attach
// it to a link first and detach it afterwards. The interface language is state shared by the whole
// process: this first test expects Turkish captions without choosing them, so a test that switches
// to English has to switch back.
TEST(Shell, TheMainWindowIsHiddenOnlyForABackgroundStartAndNamesAnyOtherProfile) {
  struct Case {
    std::string profile;
    bool background;
    std::string opened;
  };
  for (const auto& c : std::vector<Case>{
           {"default", false, "open_main_window visible Lumbrio"},
           {"default", true, "open_main_window hidden Lumbrio"},
           {"t-default", false, "open_main_window visible Lumbrio — t-default"},
           {"Default", true, "open_main_window hidden Lumbrio — Default"},
           {"is_2", false, "open_main_window visible Lumbrio — is_2"},
       }) {
    RecordingShell shell;
    StartupOptions options;
    options.profile = c.profile;
    options.background = c.background;
    ASSERT_TRUE(open_shell(shell, options, nullptr));
    // Opening is not bringing forward; the tray comes after the window.
    EXPECT_THAT(shell.calls(), ElementsAre(c.opened, "tray ac=Lumbrio'ı aç,cik=Tamamen kapat")) << c.profile;
  }
}

TEST(Tray, MenuFollowsTheLanguage) {
  // The language is switched before each menu is built, since the captions are picked during the
  // call. Ending on false also leaves Turkish on for tests that expect it.
  set_english_ui(true);
  const TrayMenu english = tray_menu();
  set_english_ui(false);
  const TrayMenu turkish = tray_menu();
  // Asserted, not just expected, because the indexing below would run past the end of a shorter
  // menu.
  ASSERT_EQ(english.size(), 2u);
  ASSERT_EQ(turkish.size(), 2u);
  EXPECT_EQ(english[0].id, "ac");
  EXPECT_EQ(english[0].caption, "Open Lumbrio");
  EXPECT_EQ(english[1].id, "cik");
  EXPECT_EQ(english[1].caption, "Quit completely");
  EXPECT_EQ(turkish[0].caption, "Lumbrio'ı aç");
  EXPECT_EQ(turkish[1].caption, "Tamamen kapat");
}

TEST(Tray, ItemsAndClicksDoWhatTheyNameAndNothingElse) {
  RecordingShell shell;
  on_tray_menu_event(shell, "ac");
  on_tray_menu_event(shell, "cik");
  // Ids are compared exactly, so a capital letter makes this an unknown item, just like the empty
  // id after it.
  on_tray_menu_event(shell, "Cik");
  on_tray_menu_event(shell, "");
  on_tray_icon_event(shell, TrayClick::left);
  on_tray_icon_event(shell, TrayClick::right);
  on_tray_icon_event(shell, TrayClick::double_click);
  on_tray_icon_event(shell, TrayClick::other);
  // Eight events leave three calls: "ac", "cik" and the left click. The other five must leave no
  // trace.
  EXPECT_THAT(shell.calls(), ElementsAre("show_main_window", "quit 0", "show_main_window"));
}

TEST(ShellLink, WithoutAShellNothingHappensAndAnswersSayThereIsNoWindow) {
  ShellLink link;
  link.show_main_window();
  EXPECT_FALSE(link.main_window_state().exists);
  // A call that has to answer fails with a text when no shell is attached, while one without an
  // answer, such as show_main_window above, is dropped silently.
  EXPECT_EQ(link.set_capture_protection(false).error().text(), "pencere yok");
  RecordingShell shell;
  link.attach(&shell);
  EXPECT_TRUE(link.open_link("https://a.example"));
  link.detach();
  // This comes after detach, so it must not reach the recording shell; a "quit 0" in the list
  // below would mean the link still held the old pointer.
  link.quit(0);
  EXPECT_THAT(shell.calls(), ElementsAre("open_link https://a.example"));
}

TEST(WebLink, OnlyPlainWebLinksPassTrimmedWithTheirCaseKept) {
  const std::string longest = "https://a.example/" + std::string(2048 - 18, 'a');
  const struct {
    const char* proves;
    std::string url;
    std::string passed;  // empty: "geçersiz bağlantı"
  } rows[] = {
      {"capitals and blanks around", "  HTTPS://Ornek.COM/Yol?A=B \n", "HTTPS://Ornek.COM/Yol?A=B"},
      {"plain http", "http://ornek.com", "http://ornek.com"},
      {"2048 bytes", longest, longest},
      {"2049 bytes", longest + "a", ""},
      {"empty", "", ""},
      {"blanks only", "   ", ""},
      {"ftp", "ftp://ornek.com/a", ""},
      {"mailto", "mailto:a@ornek.com", ""},
      {"file", "file:///etc/passwd", ""},
      {"script", "javascript:alert(1)", ""},
      {"no slashes", "https:ornek.com", ""},
      {"a line feed inside", "https://ornek.com/a\nb", ""},
      {"a tab inside", "https://ornek.com/a\tb", ""},
      {"a no-break space inside", "https://ornek.com/a\u00a0b", ""},
      {"a space inside", "https://ornek.com/a b", ""},
      {"a control character", "https://ornek.com/a\x01" "b", ""},
      {"a C1 control character", "https://ornek.com/a\u0085b", ""},
      {"a delete", "https://ornek.com/a\x7f", ""},
      {"letters beyond ASCII pass", "https://ornek.com/şğü", "https://ornek.com/şğü"},
  };
  // The failure texts carry the row's "proves" words, as the rows run in one loop and the line
  // number alone would not tell them apart.
  for (const auto& r : rows) {
    const auto checked = checked_web_link(r.url);
    if (r.passed.empty()) {
      // Stops the test here if the link passed, so error() is not read from a result that holds a
      // value.
      ASSERT_FALSE(checked) << r.proves;
      EXPECT_EQ(checked.error().text(), "geçersiz bağlantı") << r.proves;
    } else {
      ASSERT_TRUE(checked) << r.proves;
      EXPECT_EQ(*checked, r.passed) << r.proves;
    }
  }
}

// The update task sees the main window, notifies and quits through the shell;
// with no shell attached it sees no window.
TEST(ShellUpdateDesktop, GoesThroughTheShell) {
  auto link = std::make_shared<ShellLink>();
  ShellUpdateDesktop desktop(link);
  // No shell is attached yet, so this is the "no window" answer, not a hidden window.
  EXPECT_FALSE(desktop.main_window());

  RecordingShell shell;
  link->attach(&shell);
  shell.open_main_window(true, "Lumbrio", {});
  // Focus is left unknown on purpose: the check below wants it handed on as nullopt and not turned
  // into false.
  shell.set_window({.exists = true, .visible = false, .focused = std::nullopt, .minimized = true});
  const auto look = desktop.main_window();
  ASSERT_TRUE(look);
  EXPECT_EQ(look->visible, false);
  EXPECT_EQ(look->minimised, true);
  EXPECT_EQ(look->focused, std::nullopt);
  // Drops the opening call from the record, so the list below holds just what the update task
  // caused.
  shell.clear();
  desktop.show_notification("Lumbrio", "Lumbrio 2.0 hazır");
  desktop.exit_app();
  EXPECT_THAT(shell.calls(), ElementsAre("notification Lumbrio | Lumbrio 2.0 hazır", "quit 0"));
  // The shell was declared after the link and is destroyed before it, so the link must let go of
  // its pointer first.
  link->detach();
}

}  // namespace
}  // namespace lumbrio::desktop
