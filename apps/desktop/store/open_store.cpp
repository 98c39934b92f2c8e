// The first half of opening an account: everything up to a keyed Store.
#include "apps/desktop/store/open_store.h"

#include "apps/desktop/store/account_change.h"
#include "apps/desktop/store/master_key.h"
#include "apps/desktop/store/private_files.h"
#include "apps/desktop/store/profile_lock.h"
#include "apps/desktop/store/sealing.h"

#include <sqlite3.h>

namespace lumbrio::store {
namespace {

constexpr int BUSY_TIMEOUT_MS = 5000;

constexpr const char* SCHEMA =
    "\n"
    "PRAGMA journal_mode = WAL;\n"
    "PRAGMA synchronous = NORMAL;\n"
    "CREATE TABLE IF NOT EXISTS kv       (k TEXT PRIMARY KEY, v BLOB NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS sessions (tag TEXT PRIMARY KEY, peer BLOB NOT NULL, blob TEXT NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS contacts (tag TEXT PRIMARY KEY, data BLOB NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS messages (id TEXT PRIMARY KEY, conv TEXT NOT NULL, ts INTEGER NOT NULL, data BLOB "
    "NOT NULL);\n"
    "CREATE INDEX IF NOT EXISTS messages_conv_ts ON messages(conv, ts);\n"
    "CREATE TABLE IF NOT EXISTS outbox   (id TEXT PRIMARY KEY, seq INTEGER NOT NULL, data BLOB NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS envelopes (id TEXT PRIMARY KEY);\n";

// A column added after the first release: the probe fails while it is missing.
struct ColumnMigration {
  const char* probe;
  const char* batch;
};

constexpr ColumnMigration MIGRATIONS[] = {
    {"SELECT expires FROM messages LIMIT 0",
     "ALTER TABLE messages ADD COLUMN expires INTEGER;\n"
     "                 CREATE INDEX IF NOT EXISTS messages_expires ON messages(expires) WHERE expires IS NOT NULL;"},
    {"SELECT ch FROM messages LIMIT 0",
     "ALTER TABLE messages ADD COLUMN ch TEXT;\n"
     "                 CREATE INDEX IF NOT EXISTS messages_conv_ch_ts ON messages(conv, ch, ts);"},
    // Ids stored before their time was: counted from the upgrade.
    {"SELECT at FROM envelopes LIMIT 0",
     "ALTER TABLE envelopes ADD COLUMN at INTEGER NOT NULL DEFAULT 0;\n"
     "                 UPDATE envelopes SET at = CAST(strftime('%s', 'now') AS INTEGER) * 1000;"},
};

// Indexes beyond the schema, for speed only: the global search reads the
// newest messages first and the outbox insert takes the highest position.
constexpr const char* SPEED_INDEXES =
    "CREATE INDEX IF NOT EXISTS messages_ts ON messages(ts);\n"
    "CREATE INDEX IF NOT EXISTS outbox_seq ON outbox(seq);\n"
    "CREATE INDEX IF NOT EXISTS envelopes_at ON envelopes(at);\n";

Result<sqlite::Connection> open_database(const std::filesystem::path& file) {
  auto conn = sqlite::Connection::open(file);
  if (!conn) return conn.error();
  sqlite3_busy_timeout(conn->get(), BUSY_TIMEOUT_MS);
  if (auto schema = conn->exec(SCHEMA); !schema) return schema.error();
  for (const auto& migration : MIGRATIONS) {
    if (sqlite::Statement::prepare(*conn, migration.probe)) continue;
    if (auto migrated = conn->exec(migration.batch); !migrated) return migrated.error();
  }
  if (auto indexed = conn->exec(SPEED_INDEXES); !indexed) return indexed.error();
  return conn;
}

}  // namespace

Result<OpenedStore> open_profile_store(const std::filesystem::path& folder, std::string_view profile,
                                       CredentialStore& credentials, Random& random) {
  if (auto made = create_private_dirs(folder); !made) return made.error();
  auto lock = lock_profile(folder);
  if (!lock) return lock.error();
  auto box_installed = apply_pending_account_change(folder, profile, credentials);
  if (!box_installed) return box_installed.error();
  if (auto made = create_private_dirs(folder); !made) return made.error();

  auto conn = open_database(folder / DB_FILE);
  if (!conn) return conn.error();

  auto master = load_or_create_db_key(credentials, profile, random);
  if (!master) return master.error();
  // The master key zeroes itself when this function returns; only the sub-keys live on.
  SecretKey data = derive_subkey(*master, SUBKEY_DATA);
  SecretKey tag = derive_subkey(*master, SUBKEY_TAG);
  SecretKey pickle = derive_subkey(*master, SUBKEY_PICKLE);

  auto store = std::make_unique<Store>(data, tag, pickle, std::move(*conn), random, std::move(*lock));
  return OpenedStore{std::move(store), *box_installed};
}

}  // namespace lumbrio::store
