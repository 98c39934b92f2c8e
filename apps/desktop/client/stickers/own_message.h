// What follows the insert of an own sticker or pack message: its chat-list
// line, a change of the library where the command makes one, and its outbox
// row with a flush. A failure before the row exists turns the message
// "failed", so that it never waits as "sending" for a send that will not come.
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
