// Reading repairs only the lock's own row, never the record: a record that
// does not open is left as it is until the next write replaces it whole.
#include "apps/desktop/store/settings_record.h"

#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/store_log.h"
#include "apps/desktop/store/texts.h"
#include "apps/desktop/store/transaction.h"

#include <fmt/format.h>

#include <optional>

namespace lumbrio::store {
namespace {

// Absent when no row holds it; a stored null is no lock.
Result<std::optional<proto::json::RawJson>> read_lock_row(Store& store) {
  auto row = kv_get<std::optional<proto::json::RawJson>>(store, kv_keys::APP_LOCK);
  if (!row) return row.error();
  if (!*row) return std::optional<proto::json::RawJson>();
  return std::optional(row->value().value_or(proto::json::RawJson{"null"}));
}

}  // namespace

Result<Settings> read_settings_record(Store& store) {
  auto stored = kv_get_settings(store);
  auto lock = read_lock_row(store);
  if (stored) {
    Settings settings = stored->value_or(Settings::defaults());
    if (!lock || !*lock || **lock != settings.app_lock) {
      if (auto put = kv_put(store, kv_keys::APP_LOCK, settings.app_lock); !put)
        log().warn("uygulama kilidi kaydı yazılamadı: {}", put.error().for_log());
    }
    return settings;
  }
  if (!lock || !*lock) return stored.error();
  log().warn(fmt::runtime(texts::SETTINGS_FROM_LOCK_COPY), stored.error().for_log());
  Settings settings = Settings::defaults();
  settings.app_lock = std::move(**lock);
  return settings;
}

Result<void> write_settings_record(Store& store, const Settings& settings) {
  Transaction transaction(store);
  if (!transaction.begun()) return transaction.begun();
  if (auto put = kv_put(store, kv_keys::SETTINGS, settings); !put) return put.error();
  if (auto put = kv_put(store, kv_keys::APP_LOCK, settings.app_lock); !put) return put.error();
  return transaction.commit();
}

}  // namespace lumbrio::store
