// Hands one event of an account to the front end: the active account speaks,
// a background one says only "accounts" in place of "message", "contact" and
// "conn", and nothing otherwise.
#pragma once

#include <optional>
#include <string_view>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::people {

void account_event(Client& client, std::string_view event, std::optional<std::string_view> payload);

}  // namespace lumbrio::client::people
