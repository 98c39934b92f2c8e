// The outbox: the durable queue of outgoing sends, in `seq` order, each row's
// record sealed with the associated data "out:{id}".
#pragma once

#include "apps/desktop/store/store.h"
#include "proto/json_codec.h"
#include "proto/payload.h"
#include "base/result.h"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace lumbrio::store {

struct OutboxItem {
  std::string peer;  // the conversation: peer user id, group id, or the user's own id
  proto::Payload payload;
  std::optional<std::string> message_id;               // the stored message whose status follows this send
  std::optional<std::vector<std::string>> recipients;  // group sends: user ids still to be served

  friend bool operator==(const OutboxItem&, const OutboxItem&) = default;
};

// Queues the item at the end; an id already queued is replaced and moves to the end.
Result<void> outbox_insert(Store& store, std::string_view id, const OutboxItem& item);
// Replaces the item in place (its queue position stays); a missing row is no error.
Result<void> outbox_update(Store& store, std::string_view id, const OutboxItem& item);
// A missing row is no error.
Result<void> outbox_delete(Store& store, std::string_view id);
// The rows that opened, in queue order, and the ids of those that did not: one
// damaged row must not hold back every later send. Only a failed query fails.
struct OutboxRows {
  std::vector<std::pair<std::string, OutboxItem>> items;
  std::vector<std::string> unreadable_ids;
};
Result<OutboxRows> outbox_load(Store& store);

}  // namespace lumbrio::store

namespace lumbrio::proto::json {

template <>
struct Record<store::OutboxItem> {
  using O = store::OutboxItem;
  static constexpr std::string_view name = "OutboxItem";
  static constexpr auto fields =
      std::tuple{field("peer", &O::peer), field("payload", &O::payload), field("message_id", &O::message_id),
                 field("recipients", &O::recipients, omit_empty)};
};

}  // namespace lumbrio::proto::json
