// Sending a failed own message again. It goes back to "sending" in the same
// transaction that queues it again (its outbox row, or its pending upload for
// a file), so a kill leaves it either failed or queued. Takes the message lock.
#pragma once

#include "apps/desktop/client/media/media_state.h"
#include "apps/desktop/client/messaging/messaging.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace lumbrio::client::messaging {

// Does nothing for a message that is not retried (another's, one not failed,
// or a kind that is never sent again); "mesaj yok" for an unknown id.
boost::asio::awaitable<Result<void>> retry_message(Messaging& messaging, media::MediaState& media, std::string id);

}  // namespace lumbrio::client::messaging
