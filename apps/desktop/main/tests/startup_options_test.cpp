// Start-up options and the language file from a table of environments.
#include "apps/desktop/main/browser_env.h"
#include "apps/desktop/main/language.h"
#include "apps/desktop/main/startup_options.h"

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace lumbrio::desktop {
namespace {

// Checks how start-up turns variables, arguments and a small file into settings. Options are read
// through an Environment function, here a lambda that owns a map, so those tests never touch the
// real environment. The browser tests differ: prepare_browser_environment writes real process
// variables, which they set up with ScopedEnv and read back with getenv, while browser_flags only
// returns a string and needs no setup. The language tests write real files in a temporary folder.
Environment table(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(StartupOptions, ProfileVariableDecidesProfilePinningAndSingleInstance) {
  const struct {
    const char* proves;
    std::map<std::string, std::string> env;
    const char* profile;
    bool pinned;
    bool single_instance;
  } rows[] = {
      {"unset: the default profile, one instance", {}, "default", false, true},
      {"empty counts as unset", {{"KELVAROSSA_PROFILE", ""}}, "default", false, true},
      {"only dropped characters", {{"KELVAROSSA_PROFILE", "..ğü"}}, "default", false, true},
      {"non-ASCII letters are dropped, not replaced", {{"KELVAROSSA_PROFILE", "iş-1"}}, "i-1", true, false},
      {"default set explicitly pins all the same", {{"KELVAROSSA_PROFILE", "default"}}, "default", true, false},
      {"not UTF-8 counts as unset", {{"KELVAROSSA_PROFILE", "ab\xff"}}, "default", false, true},
      {"a data folder, even empty, turns the hand-over off", {{"KELVAROSSA_DATA_DIR", ""}}, "default", false, false},
  };
  // One variable drives three results. "iş-1" loses its "ş" and becomes "i-1", which pins the
  // profile and turns the single instance off; "..ğü" loses everything, so it ends up like an
  // unset variable.
  for (const auto& row : rows) {
    const auto options = read_startup_options(table(row.env), {});
    EXPECT_EQ(options.profile, row.profile) << row.proves;
    // env_profile tells a profile that was asked for from the fallback: with "default" set
    // explicitly the name is the same as when unset, and only this field differs.
    EXPECT_EQ(options.env_profile.has_value(), row.pinned) << row.proves;
    EXPECT_EQ(single_instance_wanted(options), row.single_instance) << row.proves;
  }
  // An empty data folder must arrive as an empty path. It does not count as unset the way an empty
  // profile does, and the last row above depends on that difference.
  EXPECT_EQ(read_startup_options(table({{"KELVAROSSA_DATA_DIR", ""}}), {}).data_dir, std::filesystem::path());
}

TEST(StartupOptions, OnlyTheExactBackgroundArgumentStartsHidden) {
  const struct {
    std::vector<std::string> args;
    bool hidden;
  } rows[] = {
      {{"--arka-plan"}, true},
      {{"x", "y", "--arka-plan"}, true},
      {{"--ARKA-PLAN"}, false},
      {{"--arka-plan=1"}, false},
      {{}, false},
  };
  for (const auto& row : rows) {
    // Each argument is compared as a whole and its position does not matter. These rows have no
    // description, so a failure prints the arguments themselves.
    EXPECT_EQ(read_startup_options(table({}), row.args).background, row.hidden) << ::testing::PrintToString(row.args);
  }
}

TEST(LanguageFile, OnlyEnBetweenWhiteSpaceGivesEnglish) {
  store::testing::TempDir dir;
  const auto path = language_file_path(dir.path());
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, dir.path() / "com.kelvarossa.desktop" / "dil.txt");
  // An ofstream does not create folders, so without this the writes below would fail unnoticed.
  std::filesystem::create_directories(path->parent_path());
  const struct {
    const char* content;
    bool english;
  } rows[] = {
      {"en", true}, {"en\n", true}, {"  en  ", true}, {"EN", false},
      {"en-US", false}, {"eng", false}, {"tr", false}, {"en\xff", false},
  };
  for (const auto& row : rows) {
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // it is read. Truncating matters too: "tr" written over "eng" would otherwise leave "trg".
    std::ofstream(*path, std::ios::binary | std::ios::trunc) << row.content;
    EXPECT_EQ(read_english_ui(path), row.english) << row.content;
  }
  std::filesystem::remove(*path);
  // A missing file is an ordinary case that gives Turkish, not an error.
  EXPECT_FALSE(read_english_ui(path)) << "no file";
  EXPECT_FALSE(language_file_path(std::nullopt)) << "no roaming folder";
}

TEST(LanguageFile, AWrittenChoiceIsReadBackAndAFolderInTheWayFails) {
  store::testing::TempDir dir;
  const auto path = *language_file_path(dir.path());
  // The first pass has no folder yet and must create it; the next two overwrite an existing file,
  // so both directions of the switch are read back.
  for (const bool english : {true, false, true}) {
    ASSERT_TRUE(write_language_file(path, english)) << "the folder is made first";
    EXPECT_EQ(read_english_ui(path), english);
  }
  std::filesystem::remove(path);
  // A folder now bears the file's name, so opening it for writing fails. The file has to be
  // removed first, or it would stand in the way of the folder.
  std::filesystem::create_directories(path);
  EXPECT_FALSE(write_language_file(path, true));
}

TEST(BrowserEnvironment, FakeMediaDevicesOnlyInTheDevtoolsBuild) {
  const testing::ScopedEnv fake(FAKE_MEDIA_VARIABLE, "1");
  // Both inherited flags are ones the prepared value must not contain, so finding either below
  // means the old value was extended instead of replaced.
  const testing::ScopedEnv flags(BROWSER_FLAGS_VARIABLE, "--remote-debugging-port=1 --use-fake-ui-for-media-stream");
  const testing::ScopedEnv port(REMOTE_DEBUGGING_VARIABLE, "127.0.0.1:9");
  const struct {
    bool devtools;
    bool fake;
    const char* proves;
  } rows[] = {
      {false, false, "a user's build ignores the variable, and inherited flags are replaced"},
      {true, true, "the devtools build takes it"},
  };
  for (const auto& row : rows) {
    // Both rows run in one process: the second starts from the flags the first one wrote, and
    // still needs the fake media variable to be set.
    prepare_browser_environment(row.devtools);
    const std::string set = std::getenv(BROWSER_FLAGS_VARIABLE);
    EXPECT_EQ(set.find("--use-fake-device-for-media-stream") != std::string::npos, row.fake) << row.proves;
    EXPECT_NE(set.find("--ignore-gpu-blocklist"), std::string::npos) << row.proves;
    // "fake-ui" does not occur in "--use-fake-device-for-media-stream", so this search cannot trip
    // over the flag the devtools row wants.
    EXPECT_EQ(set.find("fake-ui"), std::string::npos) << row.proves;
    EXPECT_EQ(set.find("remote-debugging"), std::string::npos) << row.proves;
  }
}

TEST(BrowserEnvironment, TheFakeCameraPlaysOnlyAPlainAbsolutePath) {
  const struct {
    bool fake;
    const char* file;
    bool taken;
    const char* proves;
  } rows[] = {
      {true, "/tmp/kamera.y4m", true, "a plain absolute path"},
      {false, "/tmp/kamera.y4m", false, "without fake media"},
      {true, "kamera.y4m", false, "a relative path"},
      {true, "/tmp/a b.y4m", false, "a space would start another flag"},
      {true, "/tmp/a.y4m --no-sandbox", false, "an added flag"},
      {true, "/tmp/a\"b.y4m", false, "a quote"},
      {true, "", false, "no file"},
  };
  // The flags form one string split at blanks, so a path holding a blank or a quote could change
  // the flags after it. Such a path is left out entirely, not escaped.
  for (const auto& row : rows) {
    const auto set = browser_flags(false, row.fake, row.file);
    EXPECT_EQ(set.find("--use-file-for-fake-video-capture") != std::string::npos, row.taken) << row.proves;
    if (row.taken) {
      EXPECT_NE(set.find(std::string("--use-file-for-fake-video-capture=") + row.file), std::string::npos);
    }
    // The first argument is false, so the sandbox flag can have no other source than the file name
    // in the "an added flag" row.
    EXPECT_EQ(set.find("--no-sandbox"), std::string::npos) << row.proves;
  }
}

TEST(BrowserEnvironment, TheAudioServiceStaysInTheProgramWithTheEnginesProtectionsKept) {
  const struct {
    bool root;
    bool fake;
    const char* proves;
  } rows[] = {
      {false, false, "a user's start"},
      {false, true, "with fake media"},
      {true, false, "as root, where only the sandbox goes"},
  };
  for (const auto& row : rows) {
    // A blank at each end lets a flag be searched for as a whole word wherever it stands, first
    // and last included. It also proves that the disabled feature is the only one in its list.
    const std::string set = " " + browser_flags(row.root, row.fake) + " ";
    EXPECT_NE(set.find(" --disable-features=AudioServiceOutOfProcess "), std::string::npos) << row.proves;
    EXPECT_EQ(set.find(" --no-sandbox ") != std::string::npos, row.root) << row.proves;
    // These are fragments, not whole flags, so any spelling that contains one fails, for example
    // "--disable-web-security" or "--no-zygote".
    for (const char* never : {"site-per-process", "site-isolation", "zygote", "seccomp", "web-security"}) {
      EXPECT_EQ(set.find(never), std::string::npos) << row.proves << ": " << never;
    }
  }
}

TEST(BrowserEnvironment, TheEngineHandsLargeFreedBlocksBackAndKeepsFewHeaps) {
  // The inherited values differ from the expected ones, 32 MiB against 128 KiB and 64 against 2,
  // so the test shows that they are overwritten and not merely filled in when unset.
  const testing::ScopedEnv threshold(MALLOC_MMAP_VARIABLE, "33554432");
  const testing::ScopedEnv arenas(MALLOC_ARENAS_VARIABLE, "64");
  prepare_browser_environment(false);
  EXPECT_STREQ(std::getenv(MALLOC_MMAP_VARIABLE), "131072");
  EXPECT_STREQ(std::getenv(MALLOC_ARENAS_VARIABLE), "2");
}

TEST(BrowserEnvironment, TheSoftwareRasterizerGetsFewThreadsUnlessTheUserChose) {
  const struct {
    const char* inherited;
    const char* proves;
  } rows[] = {
      {nullptr, "unset: at most four, at least one"},
      {"12", "the user's own choice is kept"},
  };
  for (const auto& row : rows) {
    // nullopt stands for a variable that is not set, which is a different case from one set to an
    // empty string.
    const testing::ScopedEnv threads(SOFTWARE_GL_THREADS_VARIABLE,
                                     row.inherited ? std::optional<std::string>(row.inherited) : std::nullopt);
    prepare_browser_environment(false);
    const std::string set = std::getenv(SOFTWARE_GL_THREADS_VARIABLE);
    if (row.inherited) {
      // 12 lies above the limit of four, so this also shows that the limit is not applied to an
      // inherited value.
      EXPECT_EQ(set, row.inherited) << row.proves;
    } else {
      // Only the range from 1 to 4 is fixed here, not an exact number. stoi throws if the value
      // does not start with a number, which fails the test as well.
      const int n = std::stoi(set);
      EXPECT_GE(n, 1) << row.proves;
      EXPECT_LE(n, 4) << row.proves;
    }
  }
}

}  // namespace
}  // namespace lumbrio::desktop
