#include "apps/desktop/store/handled_envelopes.h"

#include "apps/desktop/store/messages.h"

#include <string>

namespace lumbrio::store {

namespace {

// The rowid gives the order: the newest has the largest. A batch's ids go
// INSERT_ROWS to a statement (one step instead of one per id, rows in the
// given order), the rest one by one.
constexpr std::string_view ENVELOPES_INSERT_SQL = "INSERT OR IGNORE INTO envelopes (id, at) VALUES (?, ?)";
constexpr std::size_t INSERT_ROWS = 32;

const std::string& envelopes_insert_rows_sql() {
  static const std::string sql = [] {
    // ?1 the time, ?2.. the ids.
    std::string text = "INSERT OR IGNORE INTO envelopes (id, at) VALUES ";
    for (std::size_t i = 0; i < INSERT_ROWS; ++i) text += (i ? ", (?" : "(?") + std::to_string(i + 2) + ", ?1)";
    return text;
  }();
  return sql;
}
// Both bounds in one statement, at most ?3 rows: the oldest past the lifetime
// (the time's index) and the oldest beyond the count (the rowid), so a prune
// that drops nothing reads nothing, and a long backlog costs no more than one
// step per batch.
constexpr std::string_view ENVELOPES_PRUNE_SQL =
    "DELETE FROM envelopes WHERE rowid IN ("
    "SELECT rowid FROM (SELECT rowid FROM envelopes WHERE at < ?1 ORDER BY at LIMIT ?3) UNION "
    "SELECT rowid FROM (SELECT rowid FROM envelopes WHERE rowid <= (SELECT MAX(rowid) FROM envelopes) - ?2 "
    "ORDER BY rowid LIMIT ?3) "
    "ORDER BY 1 LIMIT ?3)";
constexpr std::string_view ENVELOPES_LOAD_SQL = "SELECT id FROM envelopes ORDER BY rowid";

}  // namespace

Result<void> add_handled_envelopes(Store& store, std::span<const std::string> ids, std::int64_t now_ms) {
  {
    auto locked = store.lock();
    std::size_t at = 0;
    for (; ids.size() - at >= INSERT_ROWS; at += INSERT_ROWS) {
      auto stmt = sqlite::Statement::prepare(locked.conn(), envelopes_insert_rows_sql(), now_ms);
      if (!stmt) return stmt.error();
      for (std::size_t i = 0; i < INSERT_ROWS; ++i) {
        if (auto bound = stmt->bind(static_cast<int>(i) + 2, ids[at + i]); !bound) return bound;
      }
      if (auto added = stmt->run(); !added) return added;
    }
    for (; at < ids.size(); ++at) {
      if (auto added = sqlite::run(locked.conn(), ENVELOPES_INSERT_SQL, ids[at], now_ms); !added) return added;
    }
  }
  return prune_handled_envelopes(store, now_ms);
}

Result<void> prune_handled_envelopes(Store& store, std::int64_t now_ms) {
  auto locked = store.lock();
  return sqlite::run(locked.conn(), ENVELOPES_PRUNE_SQL, now_ms - ENVELOPE_LIFETIME_MS,
                     static_cast<std::int64_t>(HANDLED_ENVELOPES_KEPT), static_cast<std::int64_t>(HANDLED_PRUNE_STEP));
}

Result<std::vector<std::string>> load_handled_envelopes(Store& store) {
  std::vector<std::string> ids;
  auto locked = store.lock();
  auto stmt = sqlite::Statement::prepare(locked.conn(), ENVELOPES_LOAD_SQL);
  if (!stmt) return stmt.error();
  auto read = stmt->each_row([&](const sqlite::Statement& row) -> Result<void> {
    auto id = read_id_row(row);
    if (!id) return id.error();
    ids.push_back(std::move(*id));
    return {};
  });
  if (!read) return read.error();
  return ids;
}

}  // namespace lumbrio::store
