// A bare Beast WebSocket client over TLS (no certificate check) for the
// benchmarks' raw sides: blocking calls for loops on one thread, and rounds
// of frames in flight as coroutines on a strand of a pool of two threads, as
// the program's accounts run.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::client::bench {

class RawWss {
 public:
  using tcp = boost::asio::ip::tcp;

  // Connects, shakes hands for TLS and the WebSocket; throws on failure.
  explicit RawWss(const tcp::endpoint& server);
  ~RawWss();
  RawWss(const RawWss&) = delete;
  RawWss& operator=(const RawWss&) = delete;

  // Blocking: one text frame out, the next text frame in.
  void write(std::string_view frame);
  std::string read();
  // Login, challenge, prove and ready as `device_id`; `sign` signs the text
  // the device proves itself with. Throws when the server refuses.
  void sign_in(const std::string& device_id, const std::function<std::string(const std::string&)>& sign);

  // On the strand: writes every frame, then reads until as many frames
  // starting with `answer_start` came back. False on a failed read or write.
  bool round(const std::vector<std::string>& frames, std::string_view answer_start);

 private:
  boost::asio::awaitable<bool> run_round(const std::vector<std::string>& frames, std::string_view answer_start);

  boost::asio::ssl::context tls_{boost::asio::ssl::context::tls_client};
  boost::asio::thread_pool tasks_{2};
  boost::asio::strand<boost::asio::thread_pool::executor_type> strand_ = boost::asio::make_strand(tasks_);
  boost::beast::websocket::stream<boost::beast::ssl_stream<boost::beast::tcp_stream>> ws_{strand_, tls_};
  boost::beast::flat_buffer buffer_;
};

}  // namespace lumbrio::client::bench
