// The kv table: one sealed JSON value per clear key name, bound to its key by
// the associated data "kv:{key}". Rows are only ever replaced, never removed:
// a value that has to go is overwritten (null, false, a shorter list). The one
// exception is an unreadable list that starts afresh (kv_get_or_set_aside),
// whose row moves to another key.
#pragma once

#include "apps/desktop/store/my_avatar.h"
#include "apps/desktop/store/record_names.h"
#include "apps/desktop/store/secret.h"
#include "apps/desktop/store/settings.h"
#include "apps/desktop/store/store.h"
#include "apps/desktop/store/typed_record.h"
#include "base/result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::store {

// Every key the program keeps in kv.
namespace kv_keys {
inline constexpr std::string_view ME = "me";
inline constexpr std::string_view ACCOUNT = "account";
inline constexpr std::string_view AVATAR = "avatar";
inline constexpr std::string_view PENDING_UPLOADS = "pending_uploads";
inline constexpr std::string_view SETTINGS = "settings";
// A copy of the settings' app lock, kept with them (settings_record.h).
inline constexpr std::string_view APP_LOCK = "app_lock";
inline constexpr std::string_view CALL_LOG = "call_log";
inline constexpr std::string_view NAME = "name";
inline constexpr std::string_view USERNAME = "username";
inline constexpr std::string_view ABOUT = "about";
inline constexpr std::string_view LAST_VERSION = "last_version";
inline constexpr std::string_view PRESENCE_TOKEN = "presence_token";
inline constexpr std::string_view TRAY_HINT = "tray_hint";
inline constexpr std::string_view UNPARK_PENDING = "unpark_pending";
inline constexpr std::string_view AUTOSTART_INIT = "autostart_init";
inline constexpr std::string_view TRUSTED_V1 = "trusted_v1";
inline constexpr std::string_view OWN_DEVICES = "own_devices";
inline constexpr std::string_view SCHEDULED = "scheduled";
inline constexpr std::string_view REMINDERS = "reminders";
inline constexpr std::string_view STORIES = "stories";
inline constexpr std::string_view STICKERS = "stickers";
}  // namespace kv_keys

// The opened plaintext of the key's value; absent when no row has the key.
Result<std::optional<SecretBytes>> kv_get_bytes(Store& store, std::string_view key);

// Seals the plaintext under the key and stores it, replacing an earlier value.
Result<void> kv_put_bytes(Store& store, std::string_view key, std::span<const std::uint8_t> plaintext);

// The stored value read as T; absent when no row has the key. A stored null is
// an error unless T itself takes null (an optional).
template <class T>
Result<std::optional<T>> kv_get(Store& store, std::string_view key) {
  auto plain = kv_get_bytes(store, key);
  if (!plain) return plain.error();
  if (!*plain) return std::optional<T>();
  auto value = read_json_record<T>((*plain)->span());
  if (!value) return value.error();
  return std::optional<T>(std::move(*value));
}

// Where kv_get_or_set_aside keeps an unreadable value of `key`.
std::string unreadable_key(std::string_view key);

// The row's sealed bytes as stored; absent when no row has the key.
Result<std::optional<std::vector<std::uint8_t>>> kv_get_sealed(Store& store, std::string_view key);

// Moves the row of `key` to unreadable_key(key), as long as it still holds
// `sealed` (a save that came in between is kept), and logs why, once. Inside
// a caller's transaction the move is part of it.
Result<void> kv_set_aside(Store& store, std::string_view key, std::span<const std::uint8_t> sealed,
                          const Error& why);

// For what the program can start afresh (its lists): a value that does not
// open or read is moved aside with kv_set_aside and reads as absent, so one
// damaged record never disables a feature. The copy keeps its sealed bytes
// (still bound to `key`). Only a database error is an error.
template <class T>
Result<std::optional<T>> kv_get_or_set_aside(Store& store, std::string_view key) {
  auto sealed = kv_get_sealed(store, key);
  if (!sealed) return sealed.error();
  if (!*sealed) return std::optional<T>();
  auto value = open_json_record<T>(store.data_key(), names::kv_data(key), **sealed);
  if (value) return std::optional<T>(std::move(*value));
  if (auto moved = kv_set_aside(store, key, **sealed, value.error()); !moved) return moved.error();
  return std::optional<T>();
}

// Seals and stores a value's JSON text, then zeroes the text.
Result<void> kv_put_json(Store& store, std::string_view key, std::string& json);

template <class T>
Result<void> kv_put(Store& store, std::string_view key, const T& value) {
  auto json = record_json(value);
  if (!json) return json.error();
  return kv_put_json(store, key, *json);
}

// A text value; a missing row and a stored null both read as absent.
Result<std::optional<std::string>> kv_get_string(Store& store, std::string_view key);
Result<void> kv_set_string(Store& store, std::string_view key, std::string_view value);

Result<std::optional<bool>> kv_get_bool(Store& store, std::string_view key);
Result<void> kv_set_bool(Store& store, std::string_view key, bool value);

// The pickled Olm account.
Result<void> kv_set_account(Store& store, std::string_view pickle);

Result<std::optional<std::vector<std::string>>> kv_get_pending_uploads(Store& store);
Result<void> kv_set_pending_uploads(Store& store, const std::vector<std::string>& message_ids);

// Three outcomes: no row (absent), a stored null (the photo was removed), a photo.
Result<std::optional<std::optional<MyAvatar>>> kv_get_avatar(Store& store);
// Null removes the photo; the row stays.
Result<void> kv_set_avatar(Store& store, const std::optional<MyAvatar>& avatar);

// Absent: the caller uses Settings::defaults().
Result<std::optional<Settings>> kv_get_settings(Store& store);

}  // namespace lumbrio::store
