// The account's one connection task: connect, prove the device with login,
// challenge and prove, run the session, and reconnect after a delay of 1 s
// doubling to 30 s, back to 1 s after every session that started.
#pragma once

#include "apps/desktop/client/session/connection.h"
#include "apps/desktop/client/session/texts.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumbrio::client {

class Client;

inline constexpr std::string_view AUTH_LABEL = "kelvarossa-auth-v1";

// A connection on which the server has accepted this device.
struct SignedIn {
  Connection conn;
  std::uint32_t one_time_keys_remaining = 0;
};

// What the device signs to answer a challenge: label, nonce and device id,
// joined by line feeds.
std::string login_signed_text(std::string_view nonce, std::string_view device_id);

// One connection round up to the server's "ready".
boost::asio::awaitable<Result<SignedIn>> connect_and_sign_in(Client& client);

// Never ends. `first`: a connection the registration hands over, used for the
// first session without a login exchange.
boost::asio::awaitable<void> run_connection(std::shared_ptr<Client> client, std::optional<SignedIn> first);

}  // namespace lumbrio::client
