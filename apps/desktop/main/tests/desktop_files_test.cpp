// Autostart, the application-menu entry and the first-run switch-on, in a
// temporary home folder.
#include "apps/desktop/main/autostart.h"

#include "apps/desktop/accounts/tests/accounts_fixture.h"
#include "apps/desktop/main/desktop_entry.h"
#include "apps/desktop/main/desktop_integration.h"
#include "apps/desktop/main/main_log.h"
#include "apps/desktop/main/start_menu_shortcut.h"
#include "apps/desktop/store/kv.h"

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>

namespace lumbrio::desktop {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Binary mode keeps line breaks as written, so whole files can be compared. A file that cannot be
// opened reads as an empty string, which makes the caller's check fail.
std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Two layers of escaping apply in turn: the quoting of an Exec argument, then the escaping of a
// desktop entry's string value. A single backslash becomes two in the first and four in the
// second; a quote becomes \" and then \\".
TEST(DesktopEntry, ExecArgumentsAreQuotedAndEscapedAsData) {
  const struct {
    const char* proves;
    const char* argument;
    // A raw literal, showing the characters exactly as they stand in the file. In the last row the
    // argument holds a real line break, and the file gets a backslash followed by the letter n.
    const char* written;
  } rows[] = {
      {"plain", "/opt/lumbrio/lumbrio", R"("/opt/lumbrio/lumbrio")"},
      {"a blank stays inside the quotes", "/opt/my apps/lumbrio", R"("/opt/my apps/lumbrio")"},
      {"quote, backtick and dollar are escaped", "/a\"b`c$d", R"("/a\\"b\\`c\\$d")"},
      {"a backslash is escaped twice", "/a\\b", R"("/a\\\\b")"},
      {"a percent is no field code", "/a%fb", R"("/a%%fb")"},
      {"a line break cannot end the line", "/a\nb", R"("/a\nb")"},
  };
  for (const auto& r : rows) EXPECT_EQ(exec_argument(r.argument), r.written) << r.proves;
}

// The folders are only named here, not created. Tests rely on that when they check that nothing
// appeared under home().
class DesktopFilesTest : public accounts::testing::AccountsTest {
 protected:
  fs::path home() const { return root_.path() / "home"; }
  fs::path config() const { return home() / ".config"; }
  fs::path data() const { return home() / ".local/share"; }
  fs::path entry() const { return config() / "autostart/com.kelvarossa.desktop.desktop"; }
  const fs::path program_ = "/opt/lumbrio/lumbrio";
};

TEST_F(DesktopFilesTest, AutostartReadsBackWhatWasSet) {
  XdgAutostart autostart(config(), program_);
  // enabled() has two levels: the dereferenced value says on or off, while the result itself is
  // false when the state could not be determined.
  EXPECT_FALSE(*autostart.enabled());
  ASSERT_TRUE(autostart.set(true));
  EXPECT_TRUE(*autostart.enabled());
  // The line breaks on both sides pin the match to a whole line, so extra arguments would fail it.
  // Each argument has quotes of its own.
  EXPECT_THAT(read(entry()), HasSubstr("\nExec=\"/opt/lumbrio/lumbrio\" \"--arka-plan\"\n"));
  EXPECT_THAT(read(entry()), HasSubstr("\nName=Lumbrio\n"));
  ASSERT_TRUE(autostart.set(false));
  EXPECT_FALSE(*autostart.enabled());
  EXPECT_FALSE(fs::exists(entry()));
  EXPECT_TRUE(autostart.set(false)) << "a missing entry is off already";
}

TEST_F(DesktopFilesTest, AnEntrySwitchedOffByTheDesktopReadsAsOff) {
  XdgAutostart autostart(config(), program_);
  ASSERT_TRUE(autostart.set(true));
  // The file stays in place and only gains a line, so its mere existence cannot count as on; the
  // contents have to be read.
  std::ofstream(entry(), std::ios::app) << "Hidden=true\n";
  EXPECT_FALSE(*autostart.enabled());
}

TEST_F(DesktopFilesTest, AutostartWithoutItsFoldersFails) {
  XdgAutostart no_config(std::nullopt, program_);
  // No dereference here: without a config folder the answer is a failure, not "off".
  EXPECT_FALSE(no_config.enabled());
  EXPECT_FALSE(no_config.set(true));
  XdgAutostart no_program(config(), std::nullopt);
  // The config folder is known this time, but with no program to start there is nothing to write,
  // and no partial entry may be left behind.
  EXPECT_FALSE(no_program.set(true));
  EXPECT_FALSE(fs::exists(entry()));
}

TEST_F(DesktopFilesTest, TheMenuEntryIsRewrittenWhole) {
  const fs::path file = data() / "applications/com.kelvarossa.desktop.desktop";
  fs::create_directories(file.parent_path());
  // The old entry has an Icon key that the new one lacks. Comparing the whole file shows that old
  // keys are dropped and not merged.
  std::ofstream(file) << "[Desktop Entry]\nName=Eski\nExec=/eski\nIcon=eski\n";
  write_start_menu_shortcut(data(), program_);
  EXPECT_EQ(read(file),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Lumbrio\nComment=Lumbrio\n"
            "Exec=\"/opt/lumbrio/lumbrio\"\nPath=/opt/lumbrio\nTerminal=false\n");
}

TEST_F(DesktopFilesTest, WithoutADataFolderTheMenuEntryFailureIsLogged) {
  // The capture has to exist before the call, whose failure shows only in the log.
  client::testing::LineCapture logs(log());
  write_start_menu_shortcut(std::nullopt, program_);
  EXPECT_TRUE(logs.holds("başlat menüsü kısayolu yazılamadı: veri klasörü bulunamadı"));
}

TEST_F(DesktopFilesTest, AutostartGoesOnOnceForAnAccountSet) {
  auto accounts = make({"p1"}, "p1");
  auto& client = *accounts->active()->client;
  XdgAutostart autostart(config(), program_);
  // The first call switches autostart on and records that in the client's store. The second call
  // finds the record and does nothing, which is what keeps the user's later choice.
  autostart_on_first_run(autostart, client);
  EXPECT_TRUE(*autostart.enabled());
  // The outer result says that the read worked, the inner optional whether the key has a value;
  // both are checked.
  auto stored = store::kv_get_bool(*client.store, store::kv_keys::AUTOSTART_INIT);
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, std::optional(true));
  // The user switches it off; later starts leave it so.
  ASSERT_TRUE(autostart.set(false));
  autostart_on_first_run(autostart, client);
  EXPECT_FALSE(*autostart.enabled());
}

TEST_F(DesktopFilesTest, APinnedProfileTouchesNoDesktopFile) {
  auto accounts = make({"work"}, "work");
  XdgAutostart autostart(config(), program_);
  // The profile set through env_profile is what pins this start; the second set of options has a
  // data folder and no such profile.
  const StartupOptions fixed{.profile = "work", .data_dir = {}, .env_profile = "work", .background = false};
  integrate_desktop(fixed, DesktopIntegration{.dirs = {home(), data(), config()}, .program = program_, .autostart = autostart},
                    *accounts->active()->client);
  // The home folder was never made, so its absence rules out both the autostart and the menu
  // entry.
  EXPECT_FALSE(fs::exists(home()));
  const StartupOptions in_folder{.profile = "default", .data_dir = root_.path(), .env_profile = {}, .background = false};
  integrate_desktop(in_folder,
                    DesktopIntegration{.dirs = {home(), data(), config()}, .program = program_, .autostart = autostart},
                    *accounts->active()->client);
  // This also shows that the pinned start left no first-run record: both calls use the same
  // client, and a record would have kept autostart off here.
  EXPECT_TRUE(*autostart.enabled()) << "a given data folder still switches autostart on once";
  EXPECT_FALSE(fs::exists(data() / "applications")) << "but writes no menu entry";
}

}  // namespace
}  // namespace lumbrio::desktop
