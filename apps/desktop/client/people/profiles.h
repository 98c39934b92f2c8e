// The user's profile as it travels to each peer, filtered by the privacy
// rules, and the trust a peer earns by being written to.
#pragma once

#include "apps/desktop/client/people/people.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace lumbrio::client::people {

// Sends the profile to `peer` unless it reached them since it last changed.
boost::asio::awaitable<Result<>> push_profile(People& people, std::string peer);

// The first one-to-one send to `peer` makes them trusted and the profile due
// again. Errors are dropped.
boost::asio::awaitable<void> mark_trusted(People& people, std::string peer);

}  // namespace lumbrio::client::people
