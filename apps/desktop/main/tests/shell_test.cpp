// The shell's window step: visibility from the start's mode, the title from its profile.
#include "apps/desktop/main/shell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumbrio::desktop {
namespace {

struct OpenedWindows final : Shell {
  std::vector<std::pair<bool, std::string>> opened;
  int shown = 0;
  void open_main_window(bool visible, const std::string& title) override { opened.emplace_back(visible, title); }
  void show_main_window() override { ++shown; }
};

TEST(Shell, TheMainWindowIsHiddenOnlyForABackgroundStartAndNamesAnyOtherProfile) {
  struct Case {
    std::string profile;
    bool background;
    bool visible;
    std::string title;
  };
  for (const auto& c : std::vector<Case>{
           {"default", false, true, "Lumbrio"},
           {"default", true, false, "Lumbrio"},
           {"t-default", false, true, "Lumbrio — t-default"},
           {"Default", true, false, "Lumbrio — Default"},
           {"is_2", false, true, "Lumbrio — is_2"},
       }) {
    OpenedWindows shell;
    StartupOptions options;
    options.profile = c.profile;
    options.background = c.background;
    open_shell(shell, options);
    ASSERT_EQ(shell.opened.size(), 1u) << c.profile;
    EXPECT_EQ(shell.opened[0], std::pair(c.visible, c.title)) << c.profile;
    EXPECT_EQ(shell.shown, 0) << "opening is not bringing forward";
  }
}

}  // namespace
}  // namespace lumbrio::desktop
