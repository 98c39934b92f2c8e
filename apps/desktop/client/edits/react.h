// The user's reaction to a stored message: set, replaced or (with no emoji)
// removed, stored under the message lock and queued for the chat's other
// side or the group's members. The recipients are taken again after the lock
// is let go, since the membership may have changed in between.
#pragma once

#include "apps/desktop/client/messaging/messaging.h"
#include "apps/desktop/store/messages.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>

namespace lumbrio::client::edits {

// Deleted messages, calls and system lines take none.
bool may_react(const store::ChatMessage& message);

// The message as changed; "mesaj yok" for an unknown id, a refusal for one
// that takes no reaction or a group the user is not in. An empty emoji
// removes the reaction.
boost::asio::awaitable<Result<store::ChatMessage>> react(messaging::Messaging& messaging, std::string id,
                                                         std::optional<std::string> emoji);

}  // namespace lumbrio::client::edits
