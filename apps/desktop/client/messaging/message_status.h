// The status of a stored message. Own messages move forward only: "sending",
// "sent", "delivered", "read"; "failed" always applies, and a failed message
// may still move on later (it ranks below every step). Incoming messages stay
// "received".
#pragma once

#include "apps/desktop/client/messaging/message_lock.h"
#include "apps/desktop/client/messaging/messaging.h"
#include "apps/desktop/store/chat_message.h"
#include "apps/desktop/store/transaction.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::messaging {

namespace status {
inline constexpr std::string_view SENDING = "sending";
inline constexpr std::string_view SENT = "sent";
inline constexpr std::string_view DELIVERED = "delivered";
inline constexpr std::string_view READ = "read";
inline constexpr std::string_view FAILED = "failed";
inline constexpr std::string_view RECEIVED = "received";
}  // namespace status

// Applies `status` and, when given, the server's time to the message; true
// when anything changed (a time alone counts).
bool apply_status(store::ChatMessage& message, std::string_view status, std::optional<std::int64_t> server_ts);

// The one way a stored status changes: under the message lock, load, apply,
// save and emit "status". An unknown id changes nothing; only a failed load
// is an error; a failed save is dropped without an event.
boost::asio::awaitable<Result<void>> set_message_status(Messaging& messaging, std::string id, std::string status,
                                                        std::optional<std::int64_t> server_ts = std::nullopt);
// The same for a caller that already holds the message lock.
boost::asio::awaitable<Result<void>> set_message_status_held(Client& client, const MessageLock::Guard& held,
                                                             std::string id, std::string status,
                                                             std::optional<std::int64_t> server_ts = std::nullopt);
// The status change and `also` (what settles with it: its outbox row's
// removal, say) in one transaction, so that a kill never leaves one without
// the other; `also` runs for an unknown id too. Any failure commits nothing
// and is the error.
boost::asio::awaitable<Result<void>> settle_message_status(Messaging& messaging, std::string id, std::string status,
                                                           std::optional<std::int64_t> server_ts,
                                                           store::TransactionStep also);

}  // namespace lumbrio::client::messaging
