#include "apps/desktop/client/stickers/own_message.h"

#include "apps/desktop/client/messaging/store_and_queue.h"
#include "apps/desktop/client/session/client.h"

namespace lumbrio::client::stickers {

namespace asio = boost::asio;

// The library first: it has its own lock and transaction, and a library
// changed for a message that then fails to store loses nothing.
asio::awaitable<Result<void>> record_and_queue(StickerStates states, const store::ChatMessage& message,
                                               std::optional<store::OutboxItem> row, LibraryChange library_step) {
  if (library_step) {
    auto changed = co_await change_library(states, library_step);
    if (!changed) co_return changed.error();
  }
  messaging::OwnSend send{std::move(row)};
  co_return co_await messaging::store_and_queue(states.client(), message, std::move(send));
}

}  // namespace lumbrio::client::stickers
