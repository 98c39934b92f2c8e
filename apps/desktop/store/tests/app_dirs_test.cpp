// Platform folders: XDG data home and the private folder for plain copies.
#include "apps/desktop/store/app_dirs.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_profile.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace lumbrio::store::testing {
namespace {
namespace fs = std::filesystem;

using lumbrio::testing::ScopedEnv;

TEST(AppDirs, RoamingDataFollowsXdgDataHomeElseHome) {
  // A fixed HOME makes the fallback path predictable in the cases below.
  ScopedEnv home("HOME", "/home/ayse");
  {
    ScopedEnv data("XDG_DATA_HOME", "/veri");
    EXPECT_EQ(roaming_app_data_dir().value(), "/veri");
  }
  {
    ScopedEnv data("XDG_DATA_HOME", "goreli/yol");  // relative: ignored
    EXPECT_EQ(roaming_app_data_dir().value(), "/home/ayse/.local/share");
  }
  ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(roaming_app_data_dir().value(), "/home/ayse/.local/share");
}

// lstat does not follow links, so a link reports its own mode. A missing path gives 0, which
// cannot pass for the expected 0700.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

TEST(AppDirs, PlainCopiesLiveUnderTheRuntimeDir) {
  TempDir runtime;
  ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
  auto dir = plain_copies_dir();
  ASSERT_TRUE(dir) << dir.error().text();
  EXPECT_EQ(*dir, runtime.path() / "kelvarossa-acik");
  EXPECT_EQ(mode_of(*dir), 0700u);
  // With a file inside, the removal has to cope with a folder that is not empty.
  std::ofstream(*dir / "belge.pdf") << "x";
  remove_plain_copies();
  EXPECT_FALSE(fs::exists(*dir));
}

TEST(AppDirs, WithoutRuntimeDirOnlyAPrivateTempFolderIsUsed) {
  TempDir tmp;
  ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  ScopedEnv tmpdir("TMPDIR", tmp.path().string());
  // The name carries the effective user id: for user 1000 it is "kelvarossa-1000".
  const fs::path base = tmp.path() / ("kelvarossa-" + std::to_string(::geteuid()));

  auto dir = plain_copies_dir();
  ASSERT_TRUE(dir) << dir.error().text();
  EXPECT_EQ(*dir, base / "kelvarossa-acik");
  EXPECT_EQ(mode_of(base), 0700u);

  // A folder others can enter, or a link planted under the name, is refused.
  fs::remove_all(base);
  fs::create_directory(base);
  // The mode is set explicitly because the one create_directory gives depends on the umask; 0755
  // lets group and others enter.
  fs::permissions(base, fs::perms(0755));
  auto open_to_others = plain_copies_dir();
  ASSERT_FALSE(open_to_others);
  EXPECT_EQ(open_to_others.error().text(), "geçici klasör güvenli değil: " + base.string());

  fs::remove_all(base);
  TempDir elsewhere;
  // The link's destination is itself private, so its mode can't be the reason for the refusal,
  // which must come from the link.
  fs::permissions(elsewhere.path(), fs::perms(0700));
  fs::create_directory_symlink(elsewhere.path(), base);
  EXPECT_FALSE(plain_copies_dir());
  // The refusal has to come before anything is created through the link.
  EXPECT_FALSE(fs::exists(elsewhere.path() / "kelvarossa-acik"));
}

}  // namespace
}  // namespace lumbrio::store::testing
