// SQLite calls with their error texts turned into result values.
#include "apps/desktop/store/sqlite.h"

#include <fmt/format.h>

namespace lumbrio::store::sqlite {
namespace {

Error db_error(sqlite3* db, int rc) {
  return Error(db ? std::string(sqlite3_errmsg(db)) : std::string(sqlite3_errstr(rc)));
}

}  // namespace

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
  Error error(message ? std::string(message) : std::string(sqlite3_errstr(rc)));
  sqlite3_free(message);
  return error;
}

Result<Statement> Statement::prepare_only(const Connection& conn, std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(conn.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  Statement stmt(conn.get(), raw);
  if (rc != SQLITE_OK) return db_error(conn.get(), rc);
  return stmt;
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
