/*
 * Speaks the server's WebSocket protocol directly over one TLS connection. After the constructor
 * has connected, sign_in exchanges the login frames with the blocking write and read; round then
 * sends batches through a coroutine. Both ways share ws_ and buffer_, so blocking calls and a
 * round must not overlap.
 */
#include "bench/support/raw_wss.h"

#include "apps/desktop/client/session/connection_task.h"
#include "proto/client_msg.h"
#include "proto/server_msg.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <stdexcept>

namespace lumbrio::client::bench {

namespace asio = boost::asio;
namespace beast = boost::beast;

RawWss::RawWss(const tcp::endpoint& server) {
  tls_.set_verify_mode(asio::ssl::verify_none);
  beast::get_lowest_layer(ws_).connect(server);
  // Turns off Nagle's algorithm, so a small frame leaves at once and does not wait for earlier
  // data to be acknowledged.
  beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true));
  ws_.next_layer().handshake(asio::ssl::stream_base::client);
  ws_.handshake("127.0.0.1", "/ws");
  ws_.text(true);
}

RawWss::~RawWss() {
  boost::system::error_code ignored;
  // Closes the socket without a WebSocket closing handshake; the error code overload keeps the
  // destructor from throwing.
  beast::get_lowest_layer(ws_).socket().close(ignored);
  tasks_.join();
}

void RawWss::write(std::string_view frame) { ws_.write(asio::buffer(frame.data(), frame.size())); }

std::string RawWss::read() {
  // Beast appends to the buffer, so the last frame has to go first.
  buffer_.clear();
  ws_.read(buffer_);
  return beast::buffers_to_string(buffer_.data());
}

void RawWss::sign_in(const std::string& device_id, const std::function<std::string(const std::string&)>& sign) {
  write(proto::client_msg::serialize(proto::client_msg::Login{device_id}));
  auto challenge = proto::server_msg::deserialize(read());
  if (!challenge || !std::holds_alternative<proto::server_msg::Challenge>(*challenge))
    throw std::runtime_error("no challenge");
  const auto& nonce = std::get<proto::server_msg::Challenge>(*challenge).nonce;
  write(proto::client_msg::serialize(proto::client_msg::Prove{sign(login_signed_text(nonce, device_id))}));
  // Compares only the start of the frame, so further members may follow the type.
  if (!read().starts_with(R"({"t":"ready")")) throw std::runtime_error("not ready");
}

bool RawWss::round(const std::vector<std::string>& frames, std::string_view answer_start) {
  // The coroutine holds references to the frames and a view of the prefix. Waiting on the future
  // here keeps them alive until it ends.
  return asio::co_spawn(strand_, run_round(frames, answer_start), asio::use_future).get();
}

asio::awaitable<bool> RawWss::run_round(const std::vector<std::string>& frames, std::string_view answer_start) {
  constexpr auto use = asio::as_tuple(asio::use_awaitable);
  for (const auto& frame : frames) {
    auto [written, n] = co_await ws_.async_write(asio::buffer(frame), use);
    if (written) co_return false;
  }
  // Frames with another start are read and dropped without being counted: for 3 frames sent,
  // answer, other, answer, answer takes 4 reads. An empty batch returns true without any reading.
  for (std::size_t answered = 0; answered < frames.size();) {
    buffer_.clear();
    auto [read, m] = co_await ws_.async_read(buffer_, use);
    if (read) co_return false;
    // A flat_buffer keeps its bytes in one contiguous block, so the prefix can be compared in
    // place, without a copy.
    const auto* data = static_cast<const char*>(buffer_.cdata().data());
    if (std::string_view(data, buffer_.size()).starts_with(answer_start)) ++answered;
  }
  co_return true;
}

}  // namespace lumbrio::client::bench
