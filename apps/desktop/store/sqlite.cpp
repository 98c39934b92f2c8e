// SQLite calls with their error texts turned into result values.
#include "apps/desktop/store/sqlite.h"

#include "apps/desktop/store/disk_full.h"

#include <fmt/format.h>

#include <string>
#include <unordered_map>

namespace lumbrio::store::sqlite {
namespace {

Error db_error(sqlite3* db, int rc) {
  if ((rc & 0xFF) == SQLITE_FULL) return disk_full(DISK_FULL_RECORD);
  return Error(db ? std::string(sqlite3_errmsg(db)) : std::string(sqlite3_errstr(rc)));
}

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

}  // namespace

// The idle compiled statements by their text, one per text. A text whose
// statement is in use (a nested walk over the same query) gets one of its
// own, finalized after use; so does every text past the bound, which only
// texts built at run time would reach.
class StatementCache {
 public:
  static constexpr std::size_t MAX_TEXTS = 128;

  ~StatementCache() {
    for (auto& [text, entry] : entries_) sqlite3_finalize(entry.idle);
  }

  // An idle statement for the text, taken out of the cache; none to prepare one.
  sqlite3_stmt* take(std::string_view sql) {
    auto it = entries_.find(sql);
    if (it == entries_.end()) return nullptr;
    return std::exchange(it->second.idle, nullptr);
  }
  // Whether a statement prepared for `sql` comes back here after use.
  bool keeps(std::string_view sql) {
    auto it = entries_.find(sql);
    if (it != entries_.end()) return it->second.idle == nullptr && !it->second.lent;
    return entries_.size() < MAX_TEXTS;
  }
  void lend(std::string_view sql, sqlite3_stmt* stmt) {
    auto it = entries_.try_emplace(std::string(sql)).first;
    it->second.lent = stmt;
  }
  // The statement back, reset and without its values: false when it is not
  // one of the cache's (it is then finalized by the caller).
  bool give_back(sqlite3_stmt* stmt) {
    const char* sql = sqlite3_sql(stmt);
    auto it = sql ? entries_.find(std::string_view(sql)) : entries_.end();
    if (it == entries_.end() || it->second.lent != stmt) return false;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    it->second.lent = nullptr;
    it->second.idle = stmt;
    return true;
  }

 private:
  struct Entry {
    sqlite3_stmt* idle = nullptr;
    sqlite3_stmt* lent = nullptr;
  };
  std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> entries_;
};

void Statement::Release::operator()(sqlite3_stmt* stmt) const noexcept {
  if (cache && cache->give_back(stmt)) return;
  sqlite3_finalize(stmt);
}

Connection::Connection(sqlite3* db) : db_(db), cache_(std::make_unique<StatementCache>()) {}
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&& other) noexcept {
  cache_.reset();  // its statements go before their connection
  db_ = std::move(other.db_);
  cache_ = std::move(other.cache_);
  return *this;
}
Connection::~Connection() { cache_.reset(); }

Result<Connection> Connection::open(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Connection conn(raw);  // closes a half-opened handle on every path
  if (rc != SQLITE_OK) return db_error(raw, rc);
  sqlite3_extended_result_codes(raw, 1);
  return conn;
}

Result<void> Connection::exec(const char* batch) const {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_.get(), batch, nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return {};
  if ((rc & 0xFF) == SQLITE_FULL) {
    sqlite3_free(message);
    return disk_full(DISK_FULL_RECORD);
  }
  Error error(message ? std::string(message) : std::string(sqlite3_errstr(rc)));
  sqlite3_free(message);
  return error;
}

Result<Statement> Statement::prepare_only(const Connection& conn, std::string_view sql) {
  StatementCache& cache = *conn.cache_;
  if (sqlite3_stmt* idle = cache.take(sql)) {
    cache.lend(sql, idle);
    return Statement(conn.get(), idle, &cache);
  }
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v3(conn.get(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                    &raw, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(raw);
    return db_error(conn.get(), rc);
  }
  if (raw == nullptr) return Statement(conn.get(), nullptr, nullptr);  // a text without a statement
  // sqlite3_sql gives the text the statement was compiled from: the part of `sql` up to its end.
  const bool keep = sqlite3_sql(raw) == std::string_view(sql) ? cache.keeps(sql) : false;
  if (keep) cache.lend(sql, raw);
  return Statement(conn.get(), raw, keep ? &cache : nullptr);
}

Result<void> Statement::check(int rc) const {
  if (rc == SQLITE_OK) return {};
  return db_error(db_, rc);
}

Result<void> Statement::bind(int index, std::string_view text) {
  return check(sqlite3_bind_text64(stmt_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Result<void> Statement::bind(int index, std::span<const std::uint8_t> bytes) {
  // A zero-length blob still needs a non-null pointer, or SQLite binds NULL.
  static const std::uint8_t empty = 0;
  const void* data = bytes.empty() ? &empty : bytes.data();
  return check(sqlite3_bind_blob64(stmt_.get(), index, data, bytes.size(), SQLITE_TRANSIENT));
}

Result<void> Statement::bind(int index, std::int64_t value) {
  return check(sqlite3_bind_int64(stmt_.get(), index, value));
}

Result<void> Statement::bind_null(int index) { return check(sqlite3_bind_null(stmt_.get(), index)); }

Result<bool> Statement::step() {
  const int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return db_error(db_, rc);
}

Result<void> Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return row.error();
    if (!*row) return {};
  }
}

Result<std::string_view> Statement::column_text(int index) const {
  if (sqlite3_column_type(stmt_.get(), index) != SQLITE_TEXT) {
    return fail(fmt::format("sütun {} metin değil", index));
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), index));
  return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), index)));
}

Result<std::span<const std::uint8_t>> Statement::column_blob(int index) const {
  if (sqlite3_column_type(stmt_.get(), index) != SQLITE_BLOB) {
    return fail(fmt::format("sütun {} bayt dizisi değil", index));
  }
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_.get(), index));
  return std::span(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), index)));
}

Result<std::int64_t> Statement::column_int64(int index) const {
  if (sqlite3_column_type(stmt_.get(), index) != SQLITE_INTEGER) {
    return fail(fmt::format("sütun {} tamsayı değil", index));
  }
  return sqlite3_column_int64(stmt_.get(), index);
}

}  // namespace lumbrio::store::sqlite
