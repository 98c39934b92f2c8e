// "Typing" to the other side of a chat, or to every other member of a group,
// as ephemeral payloads the server keeps for no offline device. Nothing is
// sent offline, to oneself, or where the user may not send; in a group a
// member who cannot be reached is skipped.
#pragma once

#include "apps/desktop/client/messaging/messaging.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace lumbrio::client::messaging {

boost::asio::awaitable<Result<void>> send_typing(Messaging& messaging, std::string conv);

}  // namespace lumbrio::client::messaging
