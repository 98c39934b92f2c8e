// Forwarding a stored text or file message into another conversation as a
// new outgoing message of the user's. A text keeps its body and link preview
// only; a file keeps its description and, where its sealed copy is here,
// travels as a new upload (the chat with oneself reuses the blob).
#pragma once

#include "apps/desktop/client/messaging/message_view.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace lumbrio::client::once {

// The new message's view. Once the copy is stored, a failure leaves it "failed".
boost::asio::awaitable<Result<messaging::MessageView>> forward_message(messaging::SendStates states,
                                                                        std::string message_id, std::string to);

}  // namespace lumbrio::client::once
