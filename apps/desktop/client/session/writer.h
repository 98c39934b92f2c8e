// The session's only writer: sends the frames others queue, in order, and a
// Ping at every interval. A failed send closes the queue, so that later
// requests fail at once, and ends the writer.
#pragma once

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/clock.h"
#include "apps/desktop/net/websocket.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>

namespace lumbrio::client {

// Ends when a send fails or the queue is closed (the session is over).
boost::asio::awaitable<void> run_writer(std::shared_ptr<net::WebSocket> socket, std::shared_ptr<FrameQueue> queue,
                                        std::shared_ptr<net::Clock> clock, std::chrono::milliseconds ping_interval);

}  // namespace lumbrio::client
