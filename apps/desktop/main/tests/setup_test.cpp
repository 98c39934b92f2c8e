// The setup step over real clients in a temporary root folder.
#include "apps/desktop/main/setup.h"

#include "apps/desktop/accounts/saved_accounts.h"
#include "apps/desktop/accounts/tests/accounts_fixture.h"
#include "apps/desktop/store/account_change.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/sqlite.h"

#include <gmock/gmock.h>

#include <fstream>

namespace lumbrio::desktop {
namespace {

namespace fs = std::filesystem;
using accounts::Saved;
using ::testing::ElementsAre;

// Adds to the accounts fixture the two ways of starting: with the root given as the data folder,
// where profile names carry the "t-" prefix, and with the default root below the roaming folder,
// where they carry none. Tests lay out files under one of these roots, run setup() and compare
// what is opened and what is left on disk.
class SetupTest : public accounts::testing::AccountsTest {
 protected:
  // Made anew for each run because setup_accounts takes it over. The roaming folder lies inside
  // the temporary root, so default starts stay within it as well.
  SetupEnv setup_env() {
    return SetupEnv{
        .app_handle = events_,
        .open = config().open,
        .credentials = credentials_,
        .app_data = root_.path() / "roaming",
        .clock = clock_,
    };
  }
  // A start with the root folder given as the data folder (the "t-" prefix).
  StartupOptions in_root() {
    return StartupOptions{.profile = "default", .data_dir = root_.path(), .env_profile = {}, .background = false};
  }
  // A start in the default folders, whose root is inside `roaming`.
  StartupOptions by_default() {
    return StartupOptions{.profile = "default", .data_dir = {}, .env_profile = {}, .background = false};
  }
  // Where a default start keeps its accounts file and profile folders. Nothing creates it
  // beforehand, so a test that wants files there makes it first.
  fs::path default_root() { return root_.path() / "roaming" / "com.kelvarossa.desktop"; }

  Result<SetupResult> setup(const StartupOptions& options) { return setup_accounts(options, setup_env()); }
  // Creates the root as well, since the file is placed before any setup has run; an existing
  // accounts file is replaced.
  void write_accounts_file(const fs::path& root, const std::string& text) {
    fs::create_directories(root);
    std::ofstream(root / accounts::ACCOUNTS_FILE, std::ios::binary) << text;
  }
  std::vector<std::string> profiles(const SetupResult& r) { return names(*r.accounts); }
};

// A name stays if it has 1 to 40 characters of the accepted kind, bears the prefix when there is
// one, and has not come before; the order of first appearance is kept. Names without the prefix
// are dropped, not renamed, so "default" goes and "t-work" stays.
TEST(CleanProfileList, KeepsFirstValidPrefixedNamesAndNeverEndsEmpty) {
  const struct {
    const char* proves;
    std::vector<std::string> raw;
    const char* prefix;
    // In fixed mode the prefix rule is not applied, so "work" stays although the prefix is "t-".
    bool fixed;
    std::vector<std::string> cleaned;
  } rows[] = {
      {"repeats, spaces and empty names go", {"b", "a", "b", "x y", ""}, "", false, {"b", "a"}},
      {"nothing left: the default", {"x y", ""}, "", false, {"default"}},
      {"with the prefix only prefixed names stay", {"default", "t-work"}, "t-", false, {"t-work"}},
      {"with the prefix the default is prefixed", {}, "t-", false, {"t-default"}},
      {"41 bytes, a dot, a non-ASCII letter", {std::string(41, 'a'), "a.b", "ş", std::string(40, 'a')}, "",
       false, {std::string(40, 'a')}},
      {"fixed mode keeps its one name whatever the prefix", {"work"}, "t-", true, {"work"}},
  };
  for (const auto& row : rows) EXPECT_EQ(clean_profile_list(row.raw, row.prefix, row.fixed), row.cleaned) << row.proves;
}

TEST_F(SetupTest, AFreshRootGetsTheDefaultProfileAndTheFile) {
  auto fresh = setup(by_default());
  ASSERT_TRUE(fresh) << fresh.error().text();
  EXPECT_THAT(profiles(*fresh), ElementsAre("default"));
  EXPECT_EQ(fresh->active->client->profile, "default");
  // A first start also writes the file, so the next one finds the same list and active name.
  EXPECT_EQ(accounts::read_saved(default_root()), (Saved{{"default"}, "default"}));

  // The second start uses another root in the same temporary folder, so it does not see the file
  // just written and makes a default of its own, this time prefixed.
  auto test_root = setup(in_root());
  ASSERT_TRUE(test_root) << test_root.error().text();
  EXPECT_THAT(profiles(*test_root), ElementsAre("t-default"));
}

TEST_F(SetupTest, TheStoredListIsCleanedAndWrittenBack) {
  const struct {
    const char* proves;
    const char* file;
    std::vector<std::string> profiles;
    const char* active;
  } rows[] = {
      {"repeats and bad names go, an unlisted active name gives the first",
       R"({"profiles":["b","a","b","x y",""],"active":"zz"})", {"b", "a"}, "b"},
      {"a listed active name stays", R"({"profiles":["b","a"],"active":"a"})", {"b", "a"}, "a"},
      {"no active key: the file is bad", R"({"profiles":["b","a"]})", {"default"}, "default"},
      {"text after the object: the file is bad", R"({"profiles":["b"],"active":"b"} x)", {"default"}, "default"},
  };
  for (const auto& row : rows) {
    // The rows share one root, and each replaces the file the previous one left. Profile folders
    // from earlier rows remain, which must not bring their names back into the list.
    write_accounts_file(default_root(), row.file);
    auto result = setup(by_default());
    ASSERT_TRUE(result) << row.proves << ": " << result.error().text();
    EXPECT_EQ(profiles(*result), row.profiles) << row.proves;
    EXPECT_EQ(result->active->client->profile, row.active) << row.proves;
    EXPECT_TRUE(result->active->client->active) << row.proves;
    // The cleaned form is saved, not only used. For the first row the file ends up with "b" and
    // "a" and with "b" active, because "zz" is not listed; a bad file is replaced by the default.
    EXPECT_EQ(accounts::read_saved(default_root()), (Saved{row.profiles, row.active})) << row.proves;
  }
}

TEST_F(SetupTest, WithADataFolderOnlyPrefixedNamesStay) {
  write_accounts_file(root_.path(), R"({"profiles":["default","t-work"],"active":"default"})");
  auto result = setup(in_root());
  ASSERT_TRUE(result) << result.error().text();
  // "default" goes although it was the active name: being active does not exempt a name from the
  // prefix rule.
  EXPECT_THAT(profiles(*result), ElementsAre("t-work"));
}

TEST_F(SetupTest, FixedModeOpensTheOneProfileAndNeverTouchesTheFileOrFolders) {
  const std::string file = R"({"profiles":["a"],"active":"a"})";
  write_accounts_file(default_root(), file);
  // An unlisted folder with the logout marker is just what a normal start wipes, so its survival
  // shows that fixed mode skips that step.
  fs::create_directories(default_root() / "gone");
  std::ofstream(default_root() / "gone" / "cikis") << "1";
  StartupOptions options = by_default();
  options.profile = "work";
  // This is what turns on fixed mode; the profile name alone would not.
  options.env_profile = "work";
  auto result = setup(options);
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_THAT(profiles(*result), ElementsAre("work"));
  EXPECT_TRUE(result->accounts->config().fixed);
  std::ifstream in(default_root() / accounts::ACCOUNTS_FILE);
  // Compared byte for byte: "work" is opened without being added to the stored list.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), file);
  EXPECT_TRUE(fs::exists(default_root() / "gone" / "cikis"));
}

TEST_F(SetupTest, OnlyUnlistedLoggedOutProfileFoldersAreWiped) {
  const fs::path root = root_.path();
  // Makes a folder look like a profile that has logged out: "cikis" is the marker, and the
  // database file shows later whether the contents were wiped.
  auto marked = [&](const fs::path& folder) {
    fs::create_directories(folder);
    std::ofstream(folder / "cikis") << "1";
    std::ofstream(folder / "kelvarossa.db") << "db";
  };
  marked(root / "t-gone");
  // Has the marker too but is in the accounts file, so the sweep over unlisted folders must pass
  // it by.
  marked(root / "t-listed");
  // Unlisted but without the marker: being absent from the list is not enough to lose data.
  fs::create_directories(root / "t-kept");
  std::ofstream(root / "t-kept" / "kelvarossa.db") << "db";
  marked(root / "Photos");           // not the program's: no prefix
  marked(root / "t-a.b");            // not a profile name
  marked(root_.path() / "elsewhere");
  // The link has an acceptable name and leads to a folder with the marker. The target's own name
  // lacks the prefix, so only following the link could get its contents wiped.
  fs::create_directory_symlink(root_.path() / "elsewhere", root / "t-link");
  write_accounts_file(root, R"({"profiles":["t-listed"],"active":"t-listed"})");

  auto result = setup(in_root());
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_FALSE(fs::exists(root / "t-gone")) << "unlisted and logged out";
  EXPECT_TRUE(fs::exists(root / "t-kept" / "kelvarossa.db")) << "unlisted without the marker";
  // Only the marker is checked here, because opening the listed profile clears the folder and then
  // goes on to use it.
  EXPECT_FALSE(fs::exists(root / "t-listed" / "cikis")) << "listed: wiped by its own open";
  EXPECT_TRUE(fs::exists(root / "Photos" / "kelvarossa.db"));
  EXPECT_TRUE(fs::exists(root / "t-a.b" / "kelvarossa.db"));
  EXPECT_TRUE(fs::exists(root_.path() / "elsewhere" / "kelvarossa.db")) << "a link is not followed";
}

TEST_F(SetupTest, AProfileThatCannotOpenStopsTheSetupBeforeTheNextOne) {
  write_accounts_file(default_root(), R"({"profiles":["a","bad","c"],"active":"a"})");
  fs::create_directories(default_root() / "bad");
  // The folder is valid, but its database file holds plain text, so the failure comes from opening
  // the store.
  std::ofstream(default_root() / "bad" / store::DB_FILE) << "this is not a database";
  auto result = setup(by_default());
  ASSERT_FALSE(result);
  // Profiles are opened in list order, so a missing folder for "c" shows that the loop ended at
  // "bad". The whole setup fails, even though "a" is sound and active.
  EXPECT_FALSE(fs::exists(default_root() / "c")) << "the profile after it is not opened";
}

TEST_F(SetupTest, AnEmptyDataFolderNamesNoFolder) {
  StartupOptions options = by_default();
  // Set but empty, which differs from not set: it must not fall back to the default root, nor be
  // read as the current folder.
  options.data_dir = fs::path();
  auto result = setup(options);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "veri klasörü oluşturulamadı: boş yol");
  // The relative path looks in the current folder, where an empty root joined with the file name
  // would have pointed.
  EXPECT_FALSE(fs::exists(accounts::ACCOUNTS_FILE));
}

TEST_F(SetupTest, AnUnknownRoamingFolderIsFatal) {
  SetupEnv env = setup_env();
  // The folder is passed as a result, so the lookup's failure travels in it and comes out of the
  // setup with its text unchanged.
  env.app_data = fail("uygulama veri klasörü bulunamadı");
  auto result = setup_accounts(by_default(), std::move(env));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "uygulama veri klasörü bulunamadı");
}

TEST_F(SetupTest, ADamagedContactRowStillOpensAndIsLeftAsItIs) {
  {
    // "t-default" is the profile a start in this root opens when there is no accounts file. The
    // inner block closes this store before the setup opens it again.
    auto store = raw_store("t-default");
    store::Contact good;
    good.user_id = "ayse";
    ASSERT_TRUE(store::save_contact(*store, good));
    good.user_id = "veli";
    ASSERT_TRUE(store::save_contact(*store, good));
    // The statement keeps bytes 1 to 30, swaps byte 31 and appends the rest from 32, as substr
    // counts from 1. Joining with || gives text, so the value is cast back to a blob. The lock is
    // released before the store, in reverse order of declaration.
    auto locked = store->lock();
    // One byte of one sealed row changed, as a bad disk would (never to the
    // value it already had: the sealed bytes are random).
    ASSERT_TRUE(store::sqlite::run(locked.conn(),
                                   "UPDATE contacts SET data = CAST(substr(data, 1, 30) || "
                                   "CASE WHEN substr(data, 31, 1) = X'00' THEN X'01' ELSE X'00' END || "
                                   "substr(data, 32) AS BLOB) WHERE rowid = (SELECT min(rowid) FROM contacts)"));
  }
  auto result = setup(in_root());
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_TRUE(logs_.wait_for("sohbet kaydı okunamadı, atlandı"));
  auto loaded = store::load_contacts(*result->active->client->store);
  ASSERT_TRUE(loaded);
  // Two contacts were saved: the intact one loads, and the damaged one is reported by its tag
  // instead of failing the whole load.
  EXPECT_EQ(loaded->contacts.size(), 1u);
  EXPECT_EQ(loaded->unreadable_tags.size(), 1u) << "the damaged row is still there, untouched";
}

}  // namespace
}  // namespace lumbrio::desktop
