// One accepted WebSocket, over TLS or plain TCP, behind a small interface so
// that the protocol code does not depend on the stream type.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace boost::asio::ssl {
class context;
}

namespace lumbrio::testserver {

class Socket {
 public:
  virtual ~Socket() = default;
  // The next text frame; other frames are skipped. Empty once the connection has ended.
  virtual boost::asio::awaitable<std::optional<std::string>> read_text() = 0;
  // False when the frame could not be written.
  virtual boost::asio::awaitable<bool> write_text(std::string_view text) = 0;
  // Ends the WebSocket with a close frame.
  virtual boost::asio::awaitable<void> close() = 0;
  // Cuts the TCP connection without a close frame.
  virtual void drop() = 0;
};

// Runs the TLS handshake (when `tls` is given) and the WebSocket opening
// handshake; empty when either fails.
boost::asio::awaitable<std::unique_ptr<Socket>> accept_socket(boost::asio::ip::tcp::socket tcp,
                                                              boost::asio::ssl::context* tls);

}  // namespace lumbrio::testserver
