// The connection status of an account and the events that announce it.
#pragma once

#include <string_view>

namespace lumbrio::client {

class Client;

namespace conn_status {
inline constexpr std::string_view OFFLINE = "offline";  // only before the first round
inline constexpr std::string_view CONNECTING = "connecting";
inline constexpr std::string_view ONLINE = "online";
}  // namespace conn_status

// Stores the status and emits "conn" with it while the account is the active
// one, else "accounts" without payload.
void set_conn_status(Client& client, std::string_view status);

}  // namespace lumbrio::client
