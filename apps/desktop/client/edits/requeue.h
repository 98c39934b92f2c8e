// Re-sending after a peer repaired its session with this device: the user's
// messages of the last week that the peer has not confirmed, in every
// conversation shared with it, all of them (a burst larger than any fixed
// number must not be lost), queued again for that peer alone under their own
// ids (a receiver keeps the copy it already has). The rows carry no message
// id, so the re-send changes no status.
#pragma once

#include "apps/desktop/store/chat_message.h"
#include "apps/desktop/store/outbox.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::edits {

inline constexpr std::int64_t RESEND_WINDOW_MS = 604'800'000;  // 7 days
inline constexpr std::uint32_t RESEND_PAGE = 200;               // messages read at a time

boost::asio::awaitable<Result<void>> requeue_after_repair(Client& client, std::string peer);

// The outbox row that re-sends `m` of conversation `conv` to `peer`, or none
// when the message does not qualify at `now`.
std::optional<store::OutboxItem> resend_row(const store::ChatMessage& m, bool in_group, const std::string& peer,
                                            std::int64_t now);

}  // namespace lumbrio::client::edits
