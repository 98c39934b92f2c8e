// Delivered receipts, one task per author: while a receipt to an author is
// on its way, the ids stored meanwhile wait and go together in the next one
// (at most RECEIPT_IDS_MAX each), so a catch-up of many messages does not
// become one encrypted send per message. Every stored id still gets its
// receipt; a failed send is dropped like any delivered receipt.
#pragma once

#include "apps/desktop/client/incoming/incoming.h"

#include <cstddef>
#include <string>

namespace lumbrio::client::incoming {

inline constexpr std::size_t RECEIPT_IDS_MAX = 500;

void queue_delivered_receipt(Incoming& incoming, std::string author, std::string message_id);

}  // namespace lumbrio::client::incoming
