// Voting in a poll and closing it: the user's entry in the message's votes
// changes under the message lock, and the peers get the whole entry as a
// "vote" payload. The caller shows the returned view (no "msgupdate").
#pragma once

#include "apps/desktop/client/messaging/message_view.h"
#include "apps/desktop/client/messaging/messaging.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace lumbrio::client::edits {

boost::asio::awaitable<Result<messaging::MessageView>> close_poll(messaging::Messaging& messaging, std::string id,
                                                                  std::vector<std::uint8_t> choices, bool close);

// The choices kept of a vote: below the number of options, ascending, without
// repeats, only the lowest one without `multi`.
std::vector<std::uint8_t> clean_choices(std::vector<std::uint8_t> choices, std::size_t options, bool multi);

}  // namespace lumbrio::client::edits
