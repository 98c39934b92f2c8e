// Outbox rows: `seq` is computed inside the insert itself, so two inserts
// through the one connection can never share a position.
#include "apps/desktop/store/outbox.h"

#include "apps/desktop/store/record_names.h"
#include "apps/desktop/store/typed_record.h"

namespace lumbrio::store {

// Queue rows are sealed before the connection lock is taken and opened after it is released, so no
// encryption runs while other users of the connection wait. The row's id goes into the associated
// data, so a record opens only under the id it was sealed for. Insert alone assigns a position;
// update reseals the data and leaves `seq` untouched.
Result<void> outbox_insert(Store& store, std::string_view id, const OutboxItem& item) {
  auto sealed = seal_json_record(store.data_key(), names::outbox_data(id), item, store.random());
  if (!sealed) return sealed.error();
  auto locked = store.lock();
  // The subquery runs before the replaced row is removed: with rows at 1, 2 and 3, inserting any
  // of their ids again gives 4. An empty table gives 1.
  return sqlite::run(locked.conn(),
                     "INSERT OR REPLACE INTO outbox (id, seq, data) VALUES (?, (SELECT IFNULL(MAX(seq), 0) + 1 FROM "
                     "outbox), ?)",
                     id, *sealed);
}

Result<void> outbox_update(Store& store, std::string_view id, const OutboxItem& item) {
  auto sealed = seal_json_record(store.data_key(), names::outbox_data(id), item, store.random());
  if (!sealed) return sealed.error();
  auto locked = store.lock();
  return sqlite::run(locked.conn(), "UPDATE outbox SET data = ? WHERE id = ?", *sealed, id);
}

Result<void> outbox_delete(Store& store, std::string_view id) {
  auto locked = store.lock();
  return sqlite::run(locked.conn(), "DELETE FROM outbox WHERE id = ?", id);
}

Result<OutboxRows> outbox_load(Store& store) {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> raw;
  {
    auto locked = store.lock();
    auto stmt = sqlite::Statement::prepare(locked.conn(), "SELECT id, data FROM outbox ORDER BY seq");
    if (!stmt) return stmt.error();
    auto read = stmt->each_row([&](const sqlite::Statement& row) -> Result<void> {
      auto id = row.column_text(0);
      if (!id) return id.error();
      auto data = row.column_blob(1);
      if (!data) return data.error();
      // SQLite's column memory lasts only until the next step, so both values are copied.
      raw.emplace_back(std::string(*id), std::vector<std::uint8_t>(data->begin(), data->end()));
      return {};
    });
    if (!read) return read.error();
  }

  OutboxRows rows;
  rows.items.reserve(raw.size());
  for (auto& [id, sealed] : raw) {
    // The id is needed here to open the record, so it is moved out only afterwards.
    auto item = open_json_record<OutboxItem>(store.data_key(), names::outbox_data(id), sealed);
    if (item)
      rows.items.emplace_back(std::move(id), std::move(*item));
    else
      rows.unreadable_ids.push_back(std::move(id));
  }
  return rows;
}

}  // namespace lumbrio::store
