// A store write that must not be lost (the account after registration, the
// published mark of uploaded keys): asked again until the store takes it.
#pragma once

#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <string_view>

namespace lumbrio::client {

class Client;

using StoreWrite = std::function<boost::asio::awaitable<Result<>>()>;

// For after a failed first try: waits the connection task's back-off (1 s,
// doubling to 30 s) and tries `write` again, logging each failure with
// `what`, until it succeeds (true) or the account leaves (false).
boost::asio::awaitable<bool> keep_writing(Client& client, std::string_view what, const StoreWrite& write);

}  // namespace lumbrio::client
