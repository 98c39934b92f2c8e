// Reading a conversation's stored history for the page: its pages, the days
// that hold messages, where a day starts, and the searches. All of it runs on
// the blocking pool. A channel of none means every channel together, the
// empty text the main channel.
#pragma once

#include "apps/desktop/store/messages.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::messaging {

using Channel = std::optional<std::string>;

// A page, oldest first; a row that does not open is left out and logged.
boost::asio::awaitable<Result<std::vector<store::ChatMessage>>> history_page(Client& client, std::string conv,
                                                                             std::optional<std::int64_t> before,
                                                                             std::optional<std::uint32_t> limit,
                                                                             Channel channel);

boost::asio::awaitable<Result<std::vector<std::int64_t>>> history_days(Client& client, std::string conv,
                                                                       Channel channel, std::int64_t offset_min);

boost::asio::awaitable<Result<std::optional<store::FirstMessage>>> history_first_at(Client& client, std::string conv,
                                                                                    Channel channel, std::int64_t ts);

// Newest first: within one conversation, or (conv none) across the account.
boost::asio::awaitable<Result<std::vector<store::ChatMessage>>> search_history(Client& client,
                                                                               std::optional<std::string> conv,
                                                                               std::string query);

}  // namespace lumbrio::client::messaging
