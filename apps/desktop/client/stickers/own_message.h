// What stores an own sticker or pack message: a change of the library where
// the command makes one, then the message with its chat-list line and its
// outbox row in one transaction (messaging/store_and_queue.h), and a flush.
// A failure stores nothing.
#pragma once

#include "apps/desktop/client/stickers/library.h"
#include "apps/desktop/client/stickers/stickers.h"
#include "apps/desktop/store/chat_message.h"
#include "apps/desktop/store/outbox.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <optional>

namespace lumbrio::client::stickers {

// `row` none: nothing is queued (the chat with oneself); `library_step`
// empty: the library is left alone.
boost::asio::awaitable<Result<void>> record_and_queue(StickerStates states, const store::ChatMessage& message,
                                                      std::optional<store::OutboxItem> row,
                                                      LibraryChange library_step = {});

}  // namespace lumbrio::client::stickers
