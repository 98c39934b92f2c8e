// The start-of-session work, once per session and in this order: remove a
// restored account box from the server, top up one-time keys, send the
// outbox, finish sends whose files were not yet uploaded, publish presence.
#pragma once

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>

namespace lumbrio::client {

class Client;

// `remaining`: the server's count of this device's one-time keys. Runs to its
// end even when the session is lost meanwhile: every step copes with being offline.
boost::asio::awaitable<void> on_connected(std::shared_ptr<Client> client, std::uint32_t remaining);

}  // namespace lumbrio::client
