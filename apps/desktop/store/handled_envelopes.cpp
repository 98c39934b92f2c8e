#include "apps/desktop/store/handled_envelopes.h"

#include "apps/desktop/store/messages.h"

namespace lumbrio::store {

namespace {

// The rowid gives the order: the newest has the largest.
constexpr std::string_view ENVELOPES_INSERT_SQL = "INSERT OR IGNORE INTO envelopes (id, at) VALUES (?, ?)";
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
    for (const auto& id : ids) {
      if (auto added = sqlite::run(locked.conn(), ENVELOPES_INSERT_SQL, id, now_ms); !added) return added;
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
