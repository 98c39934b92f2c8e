// Beast WebSocket client, plain or over TLS without certificate checks.
#include "tests/server/tests/ws_client.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/x509.h>

#include <chrono>
#include <stdexcept>
#include <variant>

namespace lumbrio::testserver {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

using PlainWs = websocket::stream<beast::tcp_stream>;
using TlsWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// Gives tests a blocking WebSocket client: each operation is started asynchronously, and the
// io_context then runs on the calling thread until its future is ready. The constructor connects,
// adds a TLS handshake when the server has a certificate pin, and ends with the WebSocket
// handshake; send and read then share that stream. An operation still pending after SAFETY is
// ended by closing the socket, so a silent server cannot hang a test.
constexpr auto SAFETY = std::chrono::seconds(10);

}  // namespace

struct WsClient::Impl {
  // Declared before the stream, so it is destroyed after it.
  asio::io_context ioc;
  asio::ssl::context tls{asio::ssl::context::tls_client};
  std::variant<std::unique_ptr<PlainWs>, std::unique_ptr<TlsWs>> ws;

  // Starts one operation on the stream and runs it to its end.
  template <class Op>
  auto run(Op op) {
    return wait(std::visit([&](auto& stream) { return op(*stream); }, ws));
  }

  // Past the safety timeout the socket is closed, which ends the operation with an error.
  template <class T>
  T wait(std::future<T> result) {
    // An io_context that ran out of work stays stopped until restarted, and would run nothing for
    // the next operation.
    ioc.restart();
    auto deadline = std::chrono::steady_clock::now() + SAFETY;
    while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      // Zero can also mean that no work was left, so the clock is checked as well.
      if (ioc.run_one_until(deadline) == 0 && std::chrono::steady_clock::now() >= deadline) {
        std::visit([](auto& stream) { beast::get_lowest_layer(*stream).close(); }, ws);
        // The closed operation still has to finish, since it may refer to the caller's buffer; the
        // loop now waits for that without a second close.
        deadline = std::chrono::steady_clock::time_point::max();
      }
    }
    return result.get();
  }
};

WsClient::WsClient(const TestServer& server) : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  asio::ip::tcp::socket socket(s.ioc);
  socket.connect({asio::ip::address_v4::loopback(), server.port()});
  if (server.cert_pin().empty()) {
    s.ws = std::make_unique<PlainWs>(std::move(socket));
  } else {
    // Tests must be able to connect to expired and wrongly named certificates.
    s.tls.set_verify_mode(asio::ssl::verify_none);
    auto stream = std::make_unique<TlsWs>(std::move(socket), s.tls);
    auto handshake = stream->next_layer().async_handshake(asio::ssl::stream_base::client, asio::use_future);
    // Stored before the wait, because a timeout closes the socket it finds in ws.
    s.ws = std::move(stream);
    s.wait(std::move(handshake));
  }
  s.run([](auto& stream) { return stream.async_handshake("127.0.0.1", "/ws", asio::use_future); });
}

WsClient::~WsClient() = default;

void WsClient::send(const std::string& frame) {
  impl_->run([&](auto& stream) {
    stream.text(true);
    return stream.async_write(asio::buffer(frame), asio::use_future);
  });
}

std::optional<std::string> WsClient::read() {
  beast::flat_buffer buffer;
  try {
    impl_->run([&](auto& stream) { return stream.async_read(buffer, asio::use_future); });
  } catch (const boost::system::system_error&) {
    // A close, a broken connection and the safety timeout all look the same to the caller.
    return std::nullopt;
  }
  return beast::buffers_to_string(buffer.data());
}

std::string WsClient::peer_certificate() const {
  auto* stream = std::get_if<std::unique_ptr<TlsWs>>(&impl_->ws);
  if (stream == nullptr) return {};
  // This call takes a reference of its own, hence X509_free below.
  X509* cert = SSL_get1_peer_certificate((*stream)->next_layer().native_handle());
  if (cert == nullptr) throw std::runtime_error("no peer certificate");
  const int length = i2d_X509(cert, nullptr);
  std::string der(static_cast<std::size_t>(length), '\0');
  // i2d_X509 advances the pointer it writes through, so it gets a separate one.
  auto* out = reinterpret_cast<unsigned char*>(der.data());
  i2d_X509(cert, &out);
  X509_free(cert);
  return der;
}

}  // namespace lumbrio::testserver
