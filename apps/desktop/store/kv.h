// The kv table: one sealed value per clear key name, bound to its key by the
// associated data "kv:{key}". Rows are only ever replaced, never removed.
#pragma once

#include "apps/desktop/store/secret.h"
#include "apps/desktop/store/store.h"
#include "proto/result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace lumbrio::store {

// The opened plaintext of the key's value; absent when no row has the key.
Result<std::optional<SecretBytes>> kv_get_bytes(Store& store, std::string_view key);

// Seals the plaintext under the key and stores it, replacing an earlier value.
Result<void> kv_put_bytes(Store& store, std::string_view key, std::span<const std::uint8_t> plaintext);

}  // namespace lumbrio::store
