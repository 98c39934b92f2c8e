// Storing a message the user sends together with what sends it: the message,
// its chat-list line, its outbox row (or, for a file still to upload, its
// pending upload) and any further step of the same send, in one store
// transaction under the contact lock. A kill at any moment leaves all of it
// or none of it, never a "sending" message that nothing will send.
#pragma once

#include "apps/desktop/store/chat_message.h"
#include "apps/desktop/store/outbox.h"
#include "apps/desktop/store/transaction.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <optional>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::messaging {

struct OwnSend {
  std::optional<store::OutboxItem> row = std::nullopt;  // queued under the message id
  store::TransactionStep also = {};                     // more of the same send
};

// Announces the conversation once committed and, when a row was queued,
// starts a flush. On failure nothing of it is stored.
boost::asio::awaitable<Result<void>> store_and_queue(Client& client, const store::ChatMessage& message,
                                                     OwnSend send);

}  // namespace lumbrio::client::messaging
