// Sealed kv rows: the statement runs under the connection lock, sealing and
// opening outside it.
#include "apps/desktop/store/kv.h"

#include "apps/desktop/store/record_names.h"
#include "apps/desktop/store/sealing.h"

#include <vector>

namespace lumbrio::store {

Result<std::optional<SecretBytes>> kv_get_bytes(Store& store, std::string_view key) {
  std::vector<std::uint8_t> sealed;
  {
    auto locked = store.lock();
    auto stmt = sqlite::Statement::prepare(locked.conn(), "SELECT v FROM kv WHERE k = ?", key);
    if (!stmt) return stmt.error();
    auto row = stmt->step();
    if (!row) return row.error();
    if (!*row) return std::optional<SecretBytes>();
    auto blob = stmt->column_blob(0);
    if (!blob) return blob.error();
    sealed.assign(blob->begin(), blob->end());
  }
  auto plain = open_record(store.data_key(), names::kv_data(key), sealed);
  if (!plain) return plain.error();
  return std::optional<SecretBytes>(std::move(*plain));
}

Result<void> kv_put_bytes(Store& store, std::string_view key, std::span<const std::uint8_t> plaintext) {
  const auto sealed = seal_record(store.data_key(), names::kv_data(key), plaintext, store.random());
  auto locked = store.lock();
  return sqlite::run(locked.conn(), "INSERT OR REPLACE INTO kv (k, v) VALUES (?, ?)", key, sealed);
}

}  // namespace lumbrio::store
