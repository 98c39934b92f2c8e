// The safety number of a conversation as the `safety_number` command answers
// it: both users' fingerprints over the devices this client accepts for them.
#pragma once

#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace lumbrio::client {

class Devices;

// Twelve groups of five digits; both sides of a conversation get the same text.
// Fetches the own devices, then the peer's, with their usual effects.
boost::asio::awaitable<Result<std::string>> safety_number(Devices& devices, std::string conv);

}  // namespace lumbrio::client
