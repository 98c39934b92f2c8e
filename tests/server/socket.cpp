// Beast WebSocket streams behind the Socket interface.
#include "tests/server/socket.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace lumbrio::testserver {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

// Carries text frames over either a plain or a TLS stream, with one template serving both. Each
// operation hands its error back as a value rather than throwing, so a lost connection becomes an
// empty result or false. A socket leaves accept_socket only after its handshakes have succeeded.
constexpr auto USE = asio::as_tuple(asio::use_awaitable);

template <class Stream>
class WebSocket final : public Socket {
 public:
  // Forwards what the stream needs: a TCP socket alone, or a TCP socket and the TLS context.
  template <class... Args>
  explicit WebSocket(Args&&... args) : ws_(std::forward<Args>(args)...) {}

  websocket::stream<Stream>& stream() { return ws_; }

  asio::awaitable<std::optional<std::string>> read_text() override {
    for (;;) {
      // A fresh buffer for each message keeps the bytes of a skipped binary one out of the next
      // text.
      beast::flat_buffer buffer;
      auto [ec, n] = co_await ws_.async_read(buffer, USE);
      if (ec) co_return std::nullopt;
      if (ws_.got_text()) co_return beast::buffers_to_string(buffer.data());
    }
  }

  asio::awaitable<bool> write_text(std::string_view text) override {
    ws_.text(true);
    // The buffer only points at the caller's text, which must stay alive until the write
    // completes; Beast allows one write at a time.
    auto [ec, n] = co_await ws_.async_write(asio::buffer(text.data(), text.size()), USE);
    co_return !ec;
  }

  asio::awaitable<void> close() override { co_await ws_.async_close(websocket::close_code::normal, USE); }

  void drop() override {
    beast::error_code ignored;
    // Pending reads and writes then complete with an error, which lets the coroutines waiting on
    // them finish. Errors are ignored because the peer may have gone already.
    beast::get_lowest_layer(ws_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  websocket::stream<Stream> ws_;
};

using PlainSocket = WebSocket<beast::tcp_stream>;
using TlsSocket = WebSocket<beast::ssl_stream<beast::tcp_stream>>;

}  // namespace

asio::awaitable<std::unique_ptr<Socket>> accept_socket(asio::ip::tcp::socket tcp, asio::ssl::context* tls) {
  // Small frames answer each other; waiting to coalesce them only slows every exchange.
  beast::error_code ignored;
  tcp.set_option(asio::ip::tcp::no_delay(true), ignored);
  if (tls == nullptr) {
    auto socket = std::make_unique<PlainSocket>(std::move(tcp));
    auto [ec] = co_await socket->stream().async_accept(USE);
    co_return ec ? nullptr : std::move(socket);
  }
  auto socket = std::make_unique<TlsSocket>(std::move(tcp), *tls);
  // The WebSocket upgrade request travels inside TLS, so this handshake has to finish first.
  auto [tls_ec] = co_await socket->stream().next_layer().async_handshake(asio::ssl::stream_base::server, USE);
  if (tls_ec) co_return nullptr;
  auto [ec] = co_await socket->stream().async_accept(USE);
  co_return ec ? nullptr : std::move(socket);
}

}  // namespace lumbrio::testserver
