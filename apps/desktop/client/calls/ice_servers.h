// The relays a call may use, as the server hands them out for this account.
#pragma once

#include "base/result.h"
#include "proto/keys.h"

#include <boost/asio/awaitable.hpp>

#include <string>
#include <vector>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::calls {

// In the server's order; "beklenmeyen yanıt" or the request's failure.
boost::asio::awaitable<Result<std::vector<proto::IceServer>>> ice_servers(Client& client);

// A JSON array of {"urls", "username", "credential"}, the last two left out
// where the server gave none.
std::string ice_servers_json(const std::vector<proto::IceServer>& servers);

}  // namespace lumbrio::client::calls
