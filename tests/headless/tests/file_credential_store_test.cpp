// The test host's credential files: kept across instances, only inside the
// temporary folder.
#include "tests/headless/file_credential_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace lumbrio::headless {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder under the temporary one and removes it afterwards.
class FileCredentialStoreTest : public ::testing::Test {
 protected:
  FileCredentialStoreTest() {
    std::string pattern = (fs::temp_directory_path() / "lumbrio-credentials-XXXXXX").string();
    // mkdtemp fills in the X characters in place, so pattern then holds the real path; on failure
    // dir_ stays empty, which the test using it asserts against.
    dir_ = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
  }
  ~FileCredentialStoreTest() override {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(dir_, ignored);
  }
  fs::path dir_;
};

TEST_F(FileCredentialStoreTest, AnEntryOutlivesItsStoreAndGoesWhenDeleted) {
  ASSERT_FALSE(dir_.empty());
  {
    // This store lives only in the inner scope, so what is read further down must come from what
    // it left in the folder.
    auto store = FileCredentialStore::open(dir_ / "credentials");
    ASSERT_TRUE(store) << store.error().text();
    auto entry = (*store)->entry("Kelvarossa", "db-key-t-default");
    EXPECT_TRUE(entry->read_secret().error().not_found());
    ASSERT_TRUE(entry->write_secret("c2VjcmV0"));
    // The second write must replace the first, not fail or be ignored.
    ASSERT_TRUE(entry->write_secret("bmV3"));
  }
  auto again = FileCredentialStore::open(dir_ / "credentials");
  ASSERT_TRUE(again);
  auto entry = (*again)->entry("Kelvarossa", "db-key-t-default");
  auto secret = entry->read_secret();
  ASSERT_TRUE(secret);
  EXPECT_EQ(secret->view(), "bmV3");
  EXPECT_TRUE((*again)->entry("Kelvarossa", "db-key-other")->read_secret().error().not_found());
  // Exactly the owner's three permission bits: any group or other bit fails the test.
  EXPECT_EQ(fs::status(dir_ / "credentials").permissions() & fs::perms::all, fs::perms::owner_all);
  ASSERT_TRUE(entry->delete_secret());
  // Deleting a missing entry must report not found instead of success.
  EXPECT_TRUE(entry->delete_secret().error().not_found());
  EXPECT_TRUE(entry->read_secret().error().not_found());
}

TEST_F(FileCredentialStoreTest, RefusesAFolderOutsideTheTemporaryFolder) {
  const fs::path temp = fs::temp_directory_path();
  // The third path begins with the temporary folder but climbs out of it: with /tmp it names
  // /lumbrio-test, so comparing prefixes alone would let it through. The temporary folder itself
  // is refused too.
  for (const fs::path& dir : {fs::path("/etc/lumbrio-test"), temp, temp / ".." / "lumbrio-test", fs::path("relative")}) {
    EXPECT_FALSE(FileCredentialStore::open(dir)) << dir;
  }
  // The refusal must come before a folder is created.
  EXPECT_FALSE(fs::exists(temp / ".." / "lumbrio-test"));
}

}  // namespace
}  // namespace lumbrio::headless
