// A thin RAII layer over the SQLite C API: one connection, statements that
// are prepared, bound (never spliced), stepped and handed back within one
// call. The connection keeps each statement text's compiled form once it was
// used: compiling costs more than running most of them, and the store runs the
// same few texts again and again.
#pragma once

#include "base/result.h"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace lumbrio::store::sqlite {

class StatementCache;

class Connection {
 public:
  static Result<Connection> open(const std::filesystem::path& file);
  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;
  // Every Statement of the connection is gone before it.
  ~Connection();

  sqlite3* get() const noexcept { return db_.get(); }

  // Runs a multi-statement batch; rows it returns are dropped.
  Result<void> exec(const char* batch) const;

 private:
  friend class Statement;
  struct Close {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
  };
  explicit Connection(sqlite3* db);
  std::unique_ptr<sqlite3, Close> db_;
  std::unique_ptr<StatementCache> cache_;  // before db_ goes: it finalizes what it holds
};

class Statement {
 public:
  // Prepares the statement and binds the arguments to parameters 1, 2, ... in
  // order: texts as TEXT, byte spans as BLOB, integers as INTEGER, absent
  // optionals as NULL.
  template <class... Args>
  static Result<Statement> prepare(const Connection& conn, std::string_view sql, const Args&... args) {
    auto stmt = prepare_only(conn, sql);
    if (!stmt) return stmt;
    int index = 0;
    Result<void> bound;
    (void)((bound = stmt->bind(++index, args), bound.has_value()) && ...);
    if (!bound) return bound.error();
    return stmt;
  }

  Result<void> bind(int index, std::string_view text);
  Result<void> bind(int index, std::span<const std::uint8_t> bytes);
  Result<void> bind(int index, std::int64_t value);
  // An absent value binds NULL.
  template <class T>
  Result<void> bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind_null(index);
  }
  Result<void> bind_null(int index);

  // True while a row is ready, false once the statement is done.
  Result<bool> step();
  // Steps a statement that returns no rows to its end.
  Result<void> run();
  // Hands every row to `on_row`, which returns Result<void>; the first error ends the walk.
  template <class OnRow>
  Result<void> each_row(OnRow&& on_row) {
    for (;;) {
      auto row = step();
      if (!row) return row.error();
      if (!*row) return {};
      if (auto taken = on_row(*this); !taken) return taken;
    }
  }

  // Column readers insist on the stored type, so a damaged row is an error, not
  // a silently converted value.
  Result<std::string_view> column_text(int index) const;
  Result<std::span<const std::uint8_t>> column_blob(int index) const;
  Result<std::int64_t> column_int64(int index) const;

 private:
  // Gives the statement back to the cache it came from, or finalizes it.
  struct Release {
    StatementCache* cache = nullptr;
    void operator()(sqlite3_stmt* stmt) const noexcept;
  };
  Statement(sqlite3* db, sqlite3_stmt* stmt, StatementCache* cache) : db_(db), stmt_(stmt, Release{cache}) {}
  static Result<Statement> prepare_only(const Connection& conn, std::string_view sql);
  Result<void> check(int rc) const;

  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, Release> stmt_;
};

// Prepares, binds and runs a statement that returns no rows.
template <class... Args>
Result<void> run(const Connection& conn, std::string_view sql, const Args&... args) {
  auto stmt = Statement::prepare(conn, sql, args...);
  if (!stmt) return stmt.error();
  return stmt->run();
}

// Prepares, binds and steps once: column 0 of the first row copied out as
// bytes, absent when there is no row.
template <class... Args>
Result<std::optional<std::vector<std::uint8_t>>> select_blob(const Connection& conn, std::string_view sql,
                                                             const Args&... args) {
  auto stmt = Statement::prepare(conn, sql, args...);
  if (!stmt) return stmt.error();
  auto row = stmt->step();
  if (!row) return row.error();
  if (!*row) return std::optional<std::vector<std::uint8_t>>();
  auto blob = stmt->column_blob(0);
  if (!blob) return blob.error();
  return std::optional<std::vector<std::uint8_t>>(std::in_place, blob->begin(), blob->end());
}

}  // namespace lumbrio::store::sqlite
