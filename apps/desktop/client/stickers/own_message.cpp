#include "apps/desktop/client/stickers/own_message.h"

#include "apps/desktop/client/messaging/message_status.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/messaging/own_file_message.h"
#include "apps/desktop/client/people/emit_contact.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/blocking.h"

namespace lumbrio::client::stickers {

namespace asio = boost::asio;

namespace {

asio::awaitable<Result<void>> record_steps(StickerStates states, const store::ChatMessage& message,
                                           const std::optional<store::OutboxItem>& row,
                                           const LibraryChange& library_step) {
  Client& client = states.client();
  {
    const auto contacts = co_await client.contact_lock.lock();
    auto contact =
        co_await net::run_blocking(client.blocking, [&] { return messaging::record_own_preview(client, message); });
    if (!contact) co_return contact.error();
    people::emit_contact(client, *contact);
  }
  if (library_step) {
    auto changed = co_await change_library(states, library_step);
    if (!changed) co_return changed.error();
  }
  if (row)
    co_return co_await net::run_blocking(client.blocking,
                                         [&] { return store::outbox_insert(*client.store, message.id, *row); });
  co_return Result<void>{};
}

}  // namespace

asio::awaitable<Result<void>> record_and_queue(StickerStates states, const store::ChatMessage& message,
                                               std::optional<store::OutboxItem> row, LibraryChange library_step) {
  auto done = co_await record_steps(states, message, row, library_step);
  if (!done) {
    if (row) (void)co_await messaging::set_message_status(states.messaging, message.id, std::string(messaging::status::FAILED));
    co_return done;
  }
  if (row) messaging::start_flush(states.client());
  co_return Result<void>{};
}

}  // namespace lumbrio::client::stickers
