// Opening a profile: schema and migrations, the pending logout wipe, and
// the lock that keeps a second program out until the first has closed.
#include "apps/desktop/store/account_change.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/master_key.h"
#include "apps/desktop/store/private_files.h"
#include "apps/desktop/store/profile_lock.h"
#include "tests/support/temp_profile.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace lumbrio::store::testing {
namespace {
namespace fs = std::filesystem;

// Every table with its columns and every index, as SQLite reports them.
std::vector<std::string> schema_of(const sqlite::Connection& conn) {
  std::vector<std::string> out;
  // Sorted by type and name, so two schemas compare equal whatever order their objects were
  // created in.
  auto objects = sqlite::Statement::prepare(conn, "SELECT type, name FROM sqlite_master ORDER BY type, name").value();
  std::vector<std::pair<std::string, std::string>> found;
  while (objects.step().value()) found.emplace_back(objects.column_text(0).value(), objects.column_text(1).value());
  for (const auto& [type, name] : found) {
    std::string line = type + " " + name;
    if (type == "table") {
      auto columns = sqlite::Statement::prepare(conn, "SELECT name, type FROM pragma_table_info(?)", name).value();
      while (columns.step().value()) {
        line += " " + std::string(columns.column_text(0).value()) + ":" + std::string(columns.column_text(1).value());
      }
    }
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> schema_of(Store& store) { return schema_of(store.lock().conn()); }

// SQLite's plan for a statement, its steps joined by "; ".
std::string plan_of(Store& store, const std::string& sql) {
  auto plan = sqlite::Statement::prepare(store.lock().conn(), "EXPLAIN QUERY PLAN " + sql).value();
  std::string out;
  while (plan.step().value()) out += std::string(plan.column_text(3).value()) + "; ";
  return out;
}

// Creates the file or replaces its content; with "" it leaves an empty file, which is all a marker
// needs.
void touch(const fs::path& file, const std::string& content = "x") { std::ofstream(file) << content; }

// Starts with an empty profile folder and an in-memory keyring. Tests call open() where opening
// has to succeed and try_open() where the outcome itself is checked; some first prepare the folder
// by hand to look like an older or a logged-out profile.
class OpenStore : public TempProfile {};

TEST_F(OpenStore, NewestMessagesAndTheLastOutboxPositionComeFromAnIndex) {
  Store& store = open();
  // The global search's scan and the outbox insert's position, without a sort or a table scan.
  EXPECT_EQ(plan_of(store, "SELECT id, data FROM messages ORDER BY ts DESC LIMIT 5"), "SCAN messages USING INDEX messages_ts; ");
  // The whole plan is compared, so an added sort step would fail the test. In the first query SCAN
  // walks the messages_ts index from its newest end and the LIMIT stops it early; in the second
  // the largest seq is found at the end of outbox_seq.
  EXPECT_EQ(plan_of(store, "SELECT IFNULL(MAX(seq), 0) + 1 FROM outbox"),
            "SEARCH outbox USING COVERING INDEX outbox_seq; ");
}

TEST_F(OpenStore, EmptyFolderGetsTheFullSchemaPrivately) {
  auto opened = try_open();
  ASSERT_TRUE(opened) << opened.error().text();
  // Nothing was waiting to be installed in an empty folder.
  EXPECT_FALSE(opened->box_installed);
  Store& store = *opened->store;

  const std::vector<std::string> expected = {
      "index envelopes_at",
      "index messages_conv_ch_ts",
      "index messages_conv_ts",
      "index messages_expires",
      "index messages_ts",
      "index outbox_seq",
      "index sqlite_autoindex_contacts_1",
      "index sqlite_autoindex_envelopes_1",
      "index sqlite_autoindex_kv_1",
      "index sqlite_autoindex_messages_1",
      "index sqlite_autoindex_outbox_1",
      "index sqlite_autoindex_sessions_1",
      "table contacts tag:TEXT data:BLOB",
      "table envelopes id:TEXT at:INTEGER",
      "table kv k:TEXT v:BLOB",
      "table messages id:TEXT conv:TEXT ts:INTEGER data:BLOB expires:INTEGER ch:TEXT",
      "table outbox id:TEXT seq:INTEGER data:BLOB",
      "table sessions tag:TEXT peer:BLOB blob:TEXT",
  };
  EXPECT_EQ(schema_of(store), expected);

  auto mode = sqlite::Statement::prepare(store.lock().conn(), "PRAGMA journal_mode").value();
  ASSERT_TRUE(mode.step().value());
  EXPECT_EQ(mode.column_text(0).value(), "wal");

  // 32 key bytes make 44 base64 characters, so opening has also created the key.
  EXPECT_EQ(stored_key().size(), 44u);
  struct stat st {};
  ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
  // The mask removes the file type bits; what remains must grant access to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(OpenStore, SecondOpenKeepsSchemaKeyAndData) {
  Store& first = open();
  const auto schema = schema_of(first);
  ASSERT_TRUE(kv_put_bytes(first, "name", as_bytes("Ayşe")));
  // Copied before the second open, so the comparison is with the old entry. A replaced key would
  // also leave the stored name unreadable.
  const std::string key = stored_key();

  Store& second = open();
  EXPECT_EQ(schema_of(second), schema);
  EXPECT_EQ(stored_key(), key);
  auto name = kv_get_bytes(second, "name");
  ASSERT_TRUE(name && *name) << (name ? "absent" : name.error().text());
  EXPECT_EQ((*name)->view(), "Ayşe");
}

TEST_F(OpenStore, OlderDatabaseGetsOnlyTheMissingColumn) {
  ASSERT_TRUE(create_private_dirs(folder_));
  {
    // The inner scope ends this connection before the store opens the same file.
    auto conn = sqlite::Connection::open(folder_ / DB_FILE).value();
    // This table already has expires but no ch, so only the later of the two column migrations has
    // work to do.
    ASSERT_TRUE(conn.exec(
        "CREATE TABLE messages (id TEXT PRIMARY KEY, conv TEXT NOT NULL, ts INTEGER NOT NULL, data BLOB NOT NULL,"
        " expires INTEGER);"
        "INSERT INTO messages (id, conv, ts, data, expires) VALUES ('m1', 'c', 5, x'00', 9);"));
  }
  Store& store = open();
  const auto schema = schema_of(store);
  EXPECT_NE(std::find(schema.begin(), schema.end(),
                      "table messages id:TEXT conv:TEXT ts:INTEGER data:BLOB expires:INTEGER ch:TEXT"),
            schema.end());
  // The first migration did not run: its index is absent, and the old row kept its value.
  EXPECT_EQ(std::find(schema.begin(), schema.end(), "index messages_expires"), schema.end());
  // Held in a variable so that the store stays locked while the row is read, not just while the
  // statement is prepared.
  auto locked = store.lock();
  auto row = sqlite::Statement::prepare(locked.conn(), "SELECT expires FROM messages WHERE id = 'm1'").value();
  ASSERT_TRUE(row.step().value());
  EXPECT_EQ(row.column_int64(0).value(), 9);
}

TEST_F(OpenStore, LogoutMarkerWipesDataFilesAndKey) {
  Store& store = open();
  ASSERT_TRUE(kv_put_bytes(store, "name", as_bytes("Ayşe")));
  // The store is closed before the marker is planted, as it would be when a program exits after a
  // logout.
  close();
  const std::string old_key = stored_key();
  fs::create_directories(folder_ / FILES_FOLDER);
  touch(folder_ / FILES_FOLDER / "m1.bin");
  touch(folder_ / LOGOUT_MARKER, "");

  auto opened = try_open();
  ASSERT_TRUE(opened) << opened.error().text();
  EXPECT_FALSE(opened->box_installed);
  EXPECT_FALSE(fs::exists(folder_ / LOGOUT_MARKER));
  EXPECT_FALSE(fs::exists(folder_ / FILES_FOLDER));
  EXPECT_EQ(stored_key().size(), 44u);
  // Length alone would not tell a kept key from a new one; the wipe must have removed the entry
  // for a different key to appear.
  EXPECT_NE(stored_key(), old_key);
  auto name = kv_get_bytes(*opened->store, "name");
  ASSERT_TRUE(name);
  // The read succeeds and finds nothing. Had the old row survived beside the new key, this would
  // not be a clean absence.
  EXPECT_FALSE(*name);
}

TEST_F(OpenStore, WipeStopsAtTheFirstFailureAndSaysWhy) {
  const struct {
    const char* what;
    bool wal_cannot_go;
    MemoryCredentialStore::Faults faults;
    std::string error;
    bool database_gone;
  } cases[] = {
      {"a database file cannot be deleted", true, {}, "kelvarossa.db-wal silinemedi", true},
      {"no entry to be had", false, {.no_entry = true}, "anahtarlık açılamadı", true},
      {"keyring refuses the delete", false, {.remove = "access denied"}, "anahtarlık temizlenemedi: access denied",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh folder, since the one before leaves its marker and possibly a
    // blocked file behind.
    fs::remove_all(folder_);
    ASSERT_TRUE(create_private_dirs(folder_));
    touch(folder_ / DB_FILE);
    touch(folder_ / LOGOUT_MARKER, "");
    if (c.wal_cannot_go) {
      fs::create_directories(folder_ / "kelvarossa.db-wal" / "busy");  // a non-empty folder resists removal
    }
    credentials_.set_faults(c.faults);
    auto opened = try_open();
    // Reset at once, so that the faults do not carry over into the next case.
    credentials_.set_faults({});
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text(), c.error);
    // The main database file is gone in each case, so it is deleted before the -wal file and
    // before the keyring entry is touched.
    EXPECT_EQ(!fs::exists(folder_ / DB_FILE), c.database_gone);
    // The marker must outlast a failed wipe; without it the next start would open a half-wiped
    // profile as a normal one.
    EXPECT_TRUE(fs::exists(folder_ / LOGOUT_MARKER));  // the next start tries again
  }
}

TEST_F(OpenStore, MissingKeyEntryStillCountsAsWiped) {
  ASSERT_TRUE(create_private_dirs(folder_));
  touch(folder_ / LOGOUT_MARKER, "");
  // Confirms the starting point: there is no entry to delete. The wipe has to accept that, or a
  // profile without a key could not get past its marker.
  ASSERT_TRUE(stored_key().empty());
  auto opened = try_open();
  ASSERT_TRUE(opened) << opened.error().text();
  EXPECT_EQ(stored_key().size(), 44u);
}

// The program a restart starts, in any mode, wipes or installs the profile
// only once the exiting one has closed it. The other program is a child
// process that holds the store a moment, notes that it lets go, and closes.
TEST_F(OpenStore, ASecondProcessOpensOnlyOnceTheFirstHasClosed) {
  const fs::path letting_go = root_.path() / "letting-go";
  // The pipe tells the parent when the child has tried to open the store. Without it the parent
  // might get there first and the test would prove nothing.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // A real second process is needed, because opens within one process share the lock. The fork
  // comes before the parent opens anything.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    auto held = try_open();
    const char opened = held ? '1' : '0';
    // _exit ends the child without running destructors or exit handlers, so it cannot clean up the
    // temporary folder the parent still uses.
    if (::write(ready[1], &opened, 1) != 1) ::_exit(1);
    // Gives the parent time to reach its own open while the store is still held.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Written before the store is released. In the other order the parent could get in between the
    // two steps and miss the file although the lock had worked.
    touch(letting_go);
    if (held) held->store.reset();
    ::_exit(0);
  }
  ::close(ready[1]);
  char opened = 0;
  // Blocks until the child reports. If the child dies first, read returns 0 instead of hanging,
  // because the parent has closed its own write end.
  ASSERT_EQ(::read(ready[0], &opened, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(opened, '1');

  // This open has to wait for the child and then succeed, not fail because the profile is busy.
  open();
  EXPECT_TRUE(fs::exists(letting_go)) << "the second open went ahead while the first held the store";
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(OpenStore, OpensOfOneProcessShareItsLock) {
  open();
  // With a wait of zero there is no time for a holder to let go, so success means that the lock is
  // shared within the process.
  EXPECT_TRUE(lock_profile(folder_, std::chrono::milliseconds(0))) << "taken at once while our own store holds it";
  auto second = try_open();
  ASSERT_TRUE(second) << second.error().text();
}

}  // namespace
}  // namespace lumbrio::store::testing
