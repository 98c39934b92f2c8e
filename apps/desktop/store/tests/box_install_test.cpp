// Installing a fetched account box at open, and its interplay with a logout.
#include "apps/desktop/store/account_change.h"
#include "apps/desktop/store/base64.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/master_key.h"
#include "apps/desktop/store/private_files.h"
#include "tests/support/temp_profile.h"
#include "proto/json_writer.h"

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumbrio::store::testing {
namespace {
namespace fs = std::filesystem;

// Builds an account box from one profile, deletes that profile's folder, sets up a second account
// in its place, and checks what opening the store does with a box file laid beside the second
// account's database. Tests edit the Box that the fixture prepared, place() writes it as JSON, and
// name_after_open() turns the outcome of an open into one string, so an error, a skipped install
// and the account's name compare alike. Credentials are kept apart from the folder, so the key and
// the files can be changed or made to fail separately.
std::string b64(std::string_view bytes) { return std::string(encode_base64(as_bytes(bytes)).view()); }

std::string file_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Box {
  // When unset, the key is left out of the JSON altogether, which stands for a box whose key is
  // already in the credential entry.
  std::optional<std::string> db_key;
  std::string db;
  std::vector<std::pair<std::string, std::string>> files;

  std::string json() const {
    proto::json::Writer w;
    w.begin_object();
    w.key("user_id");
    w.string("u-42");
    if (db_key) {
      w.key("db_key");
      w.string(*db_key);
    }
    w.key("db");
    w.string(db);
    w.key("files");
    w.begin_array();
    // Each file is a two-element array, name first and base64 data second; the reader refuses any
    // other length.
    for (const auto& [name, data] : files) {
      w.begin_array();
      w.string(name);
      w.string(data);
      w.end_array();
    }
    w.end_array();
    w.end_object();
    return std::move(w).str();
  }
};

class BoxInstall : public TempProfile {
 protected:
  // An account on "another computer": its database holding a name, and its key.
  void SetUp() override {
    Store& other = open();
    ASSERT_TRUE(kv_set_string(other, kv_keys::NAME, "Ayşe"));
    close();  // the last connection folds the log back into the database file
    box_.db = b64(file_text(folder_ / DB_FILE));
    // Taken now, because the put below overwrites the same credential entry.
    box_.db_key = stored_key();

    // This computer has an account of its own in the folder.
    fs::remove_all(folder_);
    // A 32-byte key of its own, stored before open(), so the second database is not made under the
    // box's key and stored_key() shows which of the two is held.
    credentials_.put(CREDENTIAL_SERVICE, db_key_user(PROFILE), b64(std::string(32, 'k')));
    Store& mine = open();
    ASSERT_TRUE(kv_set_string(mine, kv_keys::NAME, "Eski"));
    close();
  }

  // The box as a login that kept its key in the credential entry leaves it.
  Box key_in_entry() {
    // From here the entry holds the box's key, not the one the folder's database was made with.
    credentials_.put(CREDENTIAL_SERVICE, db_key_user(PROFILE), *box_.db_key);
    Box box = box_;
    box.db_key.reset();
    return box;
  }

  void place(const Box& box) { write_private_file(folder_ / BOX_FILE, as_bytes(box.json())).value(); }

  // An open that fails, one that leaves the box alone, and one that installs it are told apart in
  // that order. "unreadable" covers both a failed read and a missing name.
  std::string name_after_open() {
    auto opened = try_open();
    if (!opened) return "error: " + opened.error().text();
    if (!opened->box_installed) return "not installed";
    auto name = kv_get_string(*opened->store, kv_keys::NAME);
    return name && *name ? **name : "unreadable";
  }

  Box box_;
};

TEST_F(BoxInstall, ReplacesDataFilesAndKey) {
  box_.files = {{"m1.bin", b64("bir")}, {"avatar-me.bin", b64("iki")}};
  place(box_);
  EXPECT_EQ(name_after_open(), "Ayşe");
  EXPECT_EQ(stored_key(), *box_.db_key);
  EXPECT_FALSE(fs::exists(folder_ / BOX_FILE));
  EXPECT_EQ(file_text(folder_ / FILES_FOLDER / "m1.bin"), "bir");
  EXPECT_EQ(file_text(folder_ / FILES_FOLDER / "avatar-me.bin"), "iki");
  struct stat st {};
  ASSERT_EQ(::stat((folder_ / FILES_FOLDER / "m1.bin").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries, leaving read and write for the
  // owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(BoxInstall, WritesOnlyPlainFileNamesWithValidData) {
  // Backslash and colon are ordinary file name characters on POSIX systems, so those names are
  // turned down by the install's own rule. bozuk.bin has a plain name but undecodable data: it is
  // skipped without failing the install, unlike bad database text.
  box_.files = {{"a/b.bin", b64("x")}, {"..\\evil.bin", b64("x")}, {"c:evil.bin", b64("x")}, {"..", b64("x")},
                {"", b64("x")},        {"bozuk.bin", "%%%"},       {"iyi.bin", b64("ok")}};
  place(box_);
  EXPECT_EQ(name_after_open(), "Ayşe");
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(folder_ / FILES_FOLDER)) written.push_back(entry.path().filename());
  EXPECT_EQ(written, std::vector<std::string>{"iyi.bin"});
  // The listing above sees the files folder only, so these look for strays outside it.
  EXPECT_FALSE(fs::exists(folder_ / "b.bin"));
  EXPECT_FALSE(fs::exists(root_.path() / "evil.bin"));
}

TEST_F(BoxInstall, BadDatabaseTextFailsAfterTheWipeAndKeepsTheBox) {
  // The box still parses as JSON, so the bad text is noticed only once the old database is gone.
  box_.db = "bu base64 değil";
  place(box_);
  EXPECT_EQ(name_after_open(), "error: geçersiz base64 metni");
  EXPECT_FALSE(fs::exists(folder_ / DB_FILE));
  EXPECT_TRUE(fs::exists(folder_ / BOX_FILE));
}

TEST_F(BoxInstall, UnreadableBoxChangesNothing) {
  write_private_file(folder_ / BOX_FILE, as_bytes(R"({"user_id":"u-42","db":"AA=="})")).value();
  // The closing brace is character 30 of the text, and only there is it certain that `files` will
  // not come.
  EXPECT_EQ(name_after_open(), "error: missing field `files` at line 1 column 30");
  write_private_file(folder_ / BOX_FILE, as_bytes(R"({"user_id":"u","db":"","files":[["tek"]]})")).value();
  EXPECT_EQ(name_after_open(), "error: invalid length 1, expected a tuple of size 2");
  EXPECT_TRUE(fs::exists(folder_ / DB_FILE));
  fs::remove(folder_ / BOX_FILE);
  // This answer needs a successful open, so it also shows that the old database still works with
  // its key.
  EXPECT_EQ(name_after_open(), "not installed");
}

TEST_F(BoxInstall, KeyKeptOutOfTheFileComesFromTheCredentialEntry) {
  Box box = key_in_entry();
  // Five letters of the base64 alphabet, but no valid encoding has a length of 4n + 1.
  box.db = "bozuk";
  place(box);
  EXPECT_EQ(name_after_open(), "error: geçersiz base64 metni");
  EXPECT_EQ(stored_key(), *box_.db_key) << "a failed install keeps the key for the next try";

  box.db = box_.db;
  place(box);
  EXPECT_EQ(name_after_open(), "Ayşe");
  EXPECT_EQ(stored_key(), *box_.db_key);
}

TEST_F(BoxInstall, WithoutAnyKeyNothingIsWiped) {
  Box box = box_;
  box.db_key.reset();
  place(box);
  // The key is looked for before anything is removed, so with none in the box or the entry the old
  // account stays whole.
  ASSERT_TRUE(credentials_.entry(CREDENTIAL_SERVICE, db_key_user(PROFILE))->delete_secret());
  EXPECT_EQ(name_after_open(), "error: hesap kutusunun anahtarı bulunamadı");
  EXPECT_TRUE(fs::exists(folder_ / DB_FILE));
  EXPECT_TRUE(fs::exists(folder_ / BOX_FILE));
}

// A key write that fails during the install leaves a box that the next open installs.
TEST_F(BoxInstall, FailedKeyWriteWithTheKeyInTheBoxIsRetried) {
  place(box_);
  // The box still carries its key after the failure, so the second open can start over from the
  // box alone.
  credentials_.set_faults({.write = "kilitli"});
  EXPECT_EQ(name_after_open(), "error: anahtar kaydedilemedi");
  credentials_.set_faults({});
  EXPECT_EQ(name_after_open(), "Ayşe");
  EXPECT_EQ(stored_key(), *box_.db_key);
}

TEST_F(BoxInstall, KeyKeptInTheEntryIsNeverDeletedMeanwhile) {
  Box box = key_in_entry();
  place(box);
  // With writes failing, deleting the key and putting it back would lose it; the entry has to be
  // left untouched.
  credentials_.set_faults({.write = "kilitli"});
  EXPECT_EQ(name_after_open(), "Ayşe") << "nothing needs writing";
  EXPECT_EQ(stored_key(), *box_.db_key);
}

TEST_F(BoxInstall, LogoutMarkerKeepsTheKeyOfAWaitingKeyLessBox) {
  Box box = key_in_entry();
  place(box);
  std::ofstream(folder_ / LOGOUT_MARKER).flush();
  // The logout is handled first and the box waits. Its key exists only in the entry, so the logout
  // must not delete it there, or the second open could not install the box.
  EXPECT_EQ(name_after_open(), "not installed");
  EXPECT_TRUE(fs::exists(folder_ / BOX_FILE));
  EXPECT_EQ(stored_key(), *box_.db_key);
  EXPECT_EQ(name_after_open(), "Ayşe");
  EXPECT_FALSE(fs::exists(folder_ / BOX_FILE));
}

TEST_F(BoxInstall, LogoutMarkerWinsAndTheBoxWaits) {
  place(box_);
  std::ofstream(folder_ / LOGOUT_MARKER).flush();
  EXPECT_EQ(name_after_open(), "not installed");
  EXPECT_TRUE(fs::exists(folder_ / BOX_FILE));
  EXPECT_FALSE(fs::exists(folder_ / LOGOUT_MARKER));
  close();
  EXPECT_EQ(name_after_open(), "Ayşe");  // the next open installs it
}

}  // namespace
}  // namespace lumbrio::store::testing
