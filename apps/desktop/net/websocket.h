// One open WebSocket to the server, over pinned TLS or plain TCP. Beast stays
// inside websocket.cpp; callers see text frames only.
#pragma once

#include "apps/desktop/net/clock.h"
#include "base/result.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace lumbrio::net {

inline constexpr std::string_view CLOSED_TEXT = "bağlantı kapandı";

class WebSocket {
 public:
  virtual ~WebSocket() = default;

  // The next text frame; binary frames are passed over. An error ends the
  // socket; a close frame or the end of the stream gives CLOSED_TEXT.
  virtual boost::asio::awaitable<Result<std::string>> read() = 0;
  virtual boost::asio::awaitable<Result<>> write(std::string text) = 0;
  virtual boost::asio::awaitable<Result<>> ping() = 0;
  virtual boost::asio::awaitable<void> close() = 0;
  // Closes the transport at once; pending reads and writes fail.
  virtual void abort() = 0;
  // Runs for every frame that read() passes over while it waits: ping, pong,
  // close and binary frames.
  virtual void on_control(std::function<void()> callback) = 0;
  // Whether read() waits for the peer with every byte received so far read:
  // no frame can come before the peer sends more.
  virtual bool read_waits() const = 0;
  // Runs on the socket's executor, inside read(), each time read() starts to
  // wait so; it must not touch the socket.
  virtual void on_read_wait(std::function<void()> callback) = 0;
};

struct ConnectOptions {
  std::shared_ptr<Clock> clock = system_clock();
  std::chrono::milliseconds attempt_timeout{12'000};  // DNS, TCP, TLS and WebSocket handshake together
};

// Tries the entries of `address` in order; the first WebSocket that opens wins.
// The socket lives on the calling coroutine's executor, which must be a strand
// (or run on one thread): the attempt and its time limit share it. No default
// for `options`: g++ 12 destroys a defaulted coroutine argument twice.
boost::asio::awaitable<Result<std::unique_ptr<WebSocket>>> connect_server(std::string_view address,
                                                                            ConnectOptions options);

// "sunucuya bağlanılamadı: {}" for the people who asked for the connection.
std::string connect_error_text(const Error& error);

}  // namespace lumbrio::net
