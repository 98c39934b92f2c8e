// The outbox: the durable queue of outgoing sends, in `seq` order, each row's
// record sealed with the associated data "out:{id}".
#pragma once

#include "apps/desktop/store/secret.h"
#include "apps/desktop/store/store.h"
#include "proto/result.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::store {

struct OutboxRow {
  std::string id;
  SecretBytes plaintext;
};

// Queues the row at the end; an id already queued is replaced and moves to the end.
Result<void> outbox_insert_bytes(Store& store, std::string_view id, std::span<const std::uint8_t> plaintext);
// Replaces the row's content in place; a missing row is no error.
Result<void> outbox_update_bytes(Store& store, std::string_view id, std::span<const std::uint8_t> plaintext);
// A missing row is no error.
Result<void> outbox_delete(Store& store, std::string_view id);
// Every row in queue order; the first row that does not open fails the whole load.
Result<std::vector<OutboxRow>> outbox_load_bytes(Store& store);

}  // namespace lumbrio::store
