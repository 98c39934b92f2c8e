// The clean-up of an older install over a temporary home folder.
#include "apps/desktop/migrate/old_install.h"

#include "base/logger.h"
#include "tests/support/client_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumbrio::migrate {
namespace {
namespace fs = std::filesystem;

// Runs clean_up_old_install against a temporary home folder and checks what is left on disk. The
// fixture plants the files, then env() describes that folder and supplies an autostart hook that
// only counts its calls. A log capture shows whether a clean-up was reported, so each test can
// compare files, and some also the counter and log text. touch creates the parent folders first,
// because an ofstream does not make them.
void touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}

class OldInstallTest : public ::testing::Test {
 protected:
  fs::path home() const { return temp_.path(); }
  fs::path data() const { return home() / ".local/share"; }
  fs::path config() const { return home() / ".config"; }
  fs::path install() const { return data() / "Kelvarossa"; }
  fs::path old_autostart() const { return config() / "autostart/Kelvarossa.desktop"; }

  // Everything an older install leaves, its autostart entry only when asked.
  void plant_install(bool with_autostart) {
    touch(install() / "kelvarossa-desktop");
    touch(install() / "lib/data.bin");
    if (with_autostart) touch(old_autostart());
    touch(config() / "kelvarossa/Kelvarossa.conf");
    touch(data() / "applications/Kelvarossa.desktop");
    touch(data() / "applications/Kelvarossa/Kelvarossa.desktop");
    touch(home() / "Desktop/Kelvarossa.desktop");
    touch(home() / "Masaüstü/Kelvarossa.desktop");
  }

  // The default program path lies outside the temporary home, so the planted install counts as
  // another program. Tests pass a path of their own to change that.
  OldInstallEnv env(fs::path program = "/opt/lumbrio/lumbrio") {
    return OldInstallEnv{
        .program = program,
        .data_home = data(),
        .config_home = config(),
        .home = home(),
        .enable_autostart = [this]() -> Result<void> {
          ++autostart_enabled_;
          return {};
        },
    };
  }

  store::testing::TempDir temp_;
  int autostart_enabled_ = 0;
  client::testing::LineCapture logs_{target_logger("migrate")};
};

TEST_F(OldInstallTest, RemovesEverythingAndCarriesTheAutostartChoiceOver) {
  for (const bool with_autostart : {true, false}) {
    SCOPED_TRACE(with_autostart);
    // Both rounds share one fixture. Without this reset the second round would expect 0 and still
    // see the 1 from the first.
    autostart_enabled_ = 0;
    plant_install(with_autostart);
    clean_up_old_install(env());
    for (const fs::path& gone :
         {install(), old_autostart(), config() / "kelvarossa/Kelvarossa.conf", data() / "applications/Kelvarossa.desktop",
          data() / "applications/Kelvarossa", home() / "Desktop/Kelvarossa.desktop",
          home() / "Masaüstü/Kelvarossa.desktop"}) {
      EXPECT_FALSE(fs::exists(gone)) << gone;
    }
    EXPECT_EQ(autostart_enabled_, with_autostart ? 1 : 0);
    // The two texts differ in their ending, so a line left from the first round cannot satisfy the
    // second.
    EXPECT_TRUE(logs_.holds(with_autostart ? "eski Kelvarossa kurulumu temizlendi (autostart: true)"
                                           : "eski Kelvarossa kurulumu temizlendi (autostart: false)"));
  }
}

TEST_F(OldInstallTest, LeavesAMenuFolderThatHoldsOtherFiles) {
  plant_install(false);
  // With a foreign file in the menu folder, only the install's own entry may go and the folder has
  // to stay.
  touch(data() / "applications/Kelvarossa/other.desktop");
  clean_up_old_install(env());
  EXPECT_TRUE(fs::exists(data() / "applications/Kelvarossa/other.desktop"));
  EXPECT_FALSE(fs::exists(data() / "applications/Kelvarossa/Kelvarossa.desktop"));
  EXPECT_FALSE(fs::exists(install()));
}

TEST_F(OldInstallTest, DoesNothingUnlessAnOtherOlderProgramIsThere) {
  // Each case breaks a single condition for the clean-up and keeps the others met, so a failure
  // points at that condition.
  struct Case {
    const char* what;
    bool program_file;
    bool from_install;
    bool data_home;
  };
  for (const Case& c : {
           Case{"no data folder", true, false, false},
           Case{"the running program is the older install", true, true, true},
           Case{"an install folder without the program file", false, false, true},
       }) {
    SCOPED_TRACE(c.what);
    plant_install(true);
    // lib/data.bin stays behind, so the install folder itself still exists in this case.
    if (!c.program_file) fs::remove(install() / "kelvarossa-desktop");
    auto e = env(c.from_install ? install() / "kelvarossa-desktop" : fs::path("/opt/lumbrio/lumbrio"));
    // The files are still on disk; only the environment stops naming the data folder.
    if (!c.data_home) e.data_home.reset();
    clean_up_old_install(e);
    // This file is checked rather than the program file, which one of the cases removes itself.
    EXPECT_TRUE(fs::exists(install() / "lib/data.bin"));
    EXPECT_TRUE(fs::exists(old_autostart()));
    EXPECT_EQ(autostart_enabled_, 0);
    // Both forms of the report start with these words, so this rules out either one.
    EXPECT_FALSE(logs_.holds("eski Kelvarossa"));
  }
}

TEST_F(OldInstallTest, AFolderNamedLikeTheInstallWithMoreLettersIsNotIt) {
  plant_install(false);
  // "Kelvarossa2" starts with the letters of "Kelvarossa". A plain text prefix comparison would
  // take this program for one running from the install and leave the install in place.
  clean_up_old_install(env(data() / "Kelvarossa2" / "lumbrio"));
  EXPECT_FALSE(fs::exists(install()));
}

}  // namespace
}  // namespace lumbrio::migrate
