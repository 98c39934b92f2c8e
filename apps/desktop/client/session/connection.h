// One open connection to the server as the session uses it: the WebSocket,
// the time its last frame of any kind arrived (control frames included), and
// reading and writing single messages while no writer task shares it.
#pragma once

#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/net/clock.h"
#include "apps/desktop/net/websocket.h"
#include "base/result.h"
#include "proto/client_msg.h"
#include "proto/server_msg.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lumbrio::client {

class Connection {
 public:
  // Tries the address list in order (each entry within `attempt_timeout`).
  static boost::asio::awaitable<Result<Connection>> open(std::string_view address,
                                                         std::shared_ptr<net::Clock> clock,
                                                         std::chrono::milliseconds attempt_timeout);

  Connection(std::unique_ptr<net::WebSocket> socket, std::shared_ptr<net::Clock> clock);

  net::WebSocket& socket() const noexcept { return *socket_; }
  const std::shared_ptr<net::WebSocket>& shared_socket() const noexcept { return socket_; }

  // The next text frame, or the socket's error ("bağlantı kapandı" when the
  // server closed it).
  boost::asio::awaitable<Result<std::string>> read();

  // Counts from now; once `limit` passes without any frame it aborts the socket
  // (a pending read then fails) and returns. Runs beside the reads.
  boost::asio::awaitable<void> watch_idle(std::chrono::milliseconds limit);
  bool went_idle() const noexcept { return activity_->idle; }

 private:
  struct Activity {
    std::shared_ptr<net::Clock> clock;
    std::int64_t last_frame_ms = 0;  // steady time: setting the system clock moves no limit
    bool idle = false;
    void touch() { last_frame_ms = clock->steady_ms(); }
  };

  std::shared_ptr<net::WebSocket> socket_;
  std::shared_ptr<Activity> activity_;  // shared with the socket's control-frame callback
};

// The next server message, waiting at most `frame_limit` for each frame.
boost::asio::awaitable<Result<proto::ServerMsg>> recv_server_msg(Connection& conn,
                                                                 std::chrono::milliseconds frame_limit);

// One message as one text frame; no time limit of its own.
boost::asio::awaitable<Result<>> send_client_msg(Connection& conn, const proto::ClientMsg& msg);

}  // namespace lumbrio::client
