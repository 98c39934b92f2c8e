// Delivered receipts, coalesced per author. The ids of the messages a batch
// of incoming envelopes stored wait for the batch's end; then, while more
// envelopes wait in the queue (a catch-up), an author's ids keep waiting until
// there are RECEIPT_IDS_MAX of them, and once the queue is empty all of them
// go. So a catch-up of many messages sends one receipt per RECEIPT_IDS_MAX
// messages of an author, not one per batch. One task per author sends them
// in turn; ids stored while its receipt is on its way go in its next one.
// Every stored id still gets its receipt; a failed send is dropped like any
// delivered receipt.
#pragma once

#include "apps/desktop/client/incoming/incoming.h"

#include <cstddef>
#include <string>

namespace lumbrio::client::incoming {

inline constexpr std::size_t RECEIPT_IDS_MAX = 500;

void queue_delivered_receipt(Incoming& incoming, std::string author, std::string message_id);

// At the end of every batch of incoming envelopes; `more_coming`: envelopes
// wait in the queue, and their batch ends too.
void send_delivered_receipts(Incoming& incoming, bool more_coming);

}  // namespace lumbrio::client::incoming
