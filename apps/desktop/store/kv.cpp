// Sealed kv rows: the statement runs under the connection lock, sealing,
// opening and JSON work outside it.
#include "apps/desktop/store/kv.h"

#include "apps/desktop/store/record_names.h"
#include "apps/desktop/store/sealing.h"
#include "apps/desktop/store/store_log.h"

#include <vector>

namespace lumbrio::store {

// Rows of the kv table are sealed JSON values, and the functions here stack up in layers. A typed
// getter goes through kv_get to kv_get_bytes, which fetches the sealed bytes and opens them under
// the name built from the key. A setter turns its value into JSON and passes through kv_put_json
// to kv_put_bytes, which seals it under that same name. The connection lock is taken only around
// the SQL statement, so cryptographic work does not hold up other users of the database.
Result<std::optional<std::vector<std::uint8_t>>> kv_get_sealed(Store& store, std::string_view key) {
  auto locked = store.lock();
  return sqlite::select_blob(locked.conn(), "SELECT v FROM kv WHERE k = ?", key);
}

Result<std::optional<SecretBytes>> kv_get_bytes(Store& store, std::string_view key) {
  auto sealed = kv_get_sealed(store, key);
  if (!sealed) return sealed.error();
  // A missing row is a successful empty result, which keeps it distinct from a value that fails to
  // open.
  if (!*sealed) return std::optional<SecretBytes>();
  auto plain = open_record(store.data_key(), names::kv_data(key), **sealed);
  if (!plain) return plain.error();
  return std::optional<SecretBytes>(std::move(*plain));
}

std::string unreadable_key(std::string_view key) { return std::string(key) + "_unreadable"; }

// One statement, so that the move is whole without a transaction of its own:
// the read that finds the value may run inside its caller's transaction.
Result<void> kv_set_aside(Store& store, std::string_view key, std::span<const std::uint8_t> sealed, const Error& why) {
  const std::string aside = unreadable_key(key);
  auto locked = store.lock();
  // Comparing v as well as k leaves a value saved since the read untouched. OR REPLACE lets a
  // newer unreadable value take the place of one set aside earlier: "stories" moves to
  // "stories_unreadable" even if that row exists.
  if (auto moved = sqlite::run(locked.conn(), "UPDATE OR REPLACE kv SET k = ? WHERE k = ? AND v = ?", aside, key, sealed);
      !moved)
    return moved;
  // The count belongs to the connection's latest statement, so it is read under the same lock.
  // Zero means the row had already changed or moved, and nothing is logged.
  if (sqlite3_changes(locked.conn().get()) > 0)
    log().warn("{} okunamadı, {} altına kondu, boş başlanıyor: {}", key, aside, why.for_log());
  return {};
}

Result<void> kv_put_bytes(Store& store, std::string_view key, std::span<const std::uint8_t> plaintext) {
  const auto sealed = seal_record(store.data_key(), names::kv_data(key), plaintext, store.random());
  auto locked = store.lock();
  return sqlite::run(locked.conn(), "INSERT OR REPLACE INTO kv (k, v) VALUES (?, ?)", key, sealed);
}

Result<void> kv_put_json(Store& store, std::string_view key, std::string& json) {
  auto stored = kv_put_bytes(store, key, as_bytes(json));
  // The bytes passed above are a view of this string, so wiping must wait until sealing is done.
  // It happens on failure too, so the caller cannot retry with the same string.
  wipe(json);
  return stored;
}

Result<std::optional<std::string>> kv_get_string(Store& store, std::string_view key) {
  auto value = kv_get<std::optional<std::string>>(store, key);
  if (!value) return value.error();
  // Flattens two levels of optional: no row and a stored null both become absent, while a stored
  // "" stays a present, empty string.
  return value->value_or(std::nullopt);
}

Result<void> kv_set_string(Store& store, std::string_view key, std::string_view value) {
  auto writer = proto::json::Writer::secret(128);
  writer.string(value);
  std::string json = std::move(writer).take();
  return kv_put_json(store, key, json);
}

Result<std::optional<bool>> kv_get_bool(Store& store, std::string_view key) { return kv_get<bool>(store, key); }

Result<void> kv_set_bool(Store& store, std::string_view key, bool value) { return kv_put(store, key, value); }

Result<void> kv_set_account(Store& store, std::string_view pickle) {
  return kv_set_string(store, kv_keys::ACCOUNT, pickle);
}

Result<std::optional<std::vector<std::string>>> kv_get_pending_uploads(Store& store) {
  return kv_get<std::vector<std::string>>(store, kv_keys::PENDING_UPLOADS);
}

Result<void> kv_set_pending_uploads(Store& store, const std::vector<std::string>& message_ids) {
  return kv_put(store, kv_keys::PENDING_UPLOADS, message_ids);
}

Result<std::optional<std::optional<MyAvatar>>> kv_get_avatar(Store& store) {
  return kv_get<std::optional<MyAvatar>>(store, kv_keys::AVATAR);
}

// A null avatar is sealed and stored like a photo, so the getter can tell it from a missing row.
Result<void> kv_set_avatar(Store& store, const std::optional<MyAvatar>& avatar) {
  return kv_put(store, kv_keys::AVATAR, avatar);
}

Result<std::optional<Settings>> kv_get_settings(Store& store) { return kv_get<Settings>(store, kv_keys::SETTINGS); }

}  // namespace lumbrio::store
