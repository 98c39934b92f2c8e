/*
 * Answers the single request of each connection from a table of scripted replies and records each
 * request it could parse. The constructor binds and listens on the caller's thread, then starts
 * one thread that runs the io_context; accept_loop, connection and serve are coroutines on that
 * thread. The tests' threads reach the table and the record through route() and requests(), so one
 * mutex guards both. The destructor stops the context and joins the thread, which cuts off a reply
 * still being sent.
 */
#include "tests/http/http_server.h"

#include "tests/server/certificate.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <thread>

namespace lumbrio::testhttp {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

// io is declared ahead of acceptor, which is built on it and must be destroyed before it. address,
// tls_on and tls are set before the thread starts and need no lock.
struct HttpServer::State {
  std::string address;
  bool tls_on = false;
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::optional<asio::ssl::context> tls;
  std::thread thread;
  mutable std::mutex mutex;
  std::map<std::string, Reply> routes;
  std::vector<Request> seen;

  // The request is recorded before the lookup, so one answered with 404 counts too. The target
  // must match whole: a route for "/a" does not answer "/a?x=1". The reply is a copy, so serve()
  // can send it without the lock while route() replaces the entry.
  Reply reply_for(const Request& request) {
    std::lock_guard lock(mutex);
    seen.push_back(request);
    auto found = routes.find(request.target);
    if (found == routes.end()) return page("yok", 404);
    return found->second;
  }
};

namespace {

std::string lower(std::string s) {
  // std::tolower is undefined for negative values, which bytes past ASCII are where char is
  // signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The status line and headers as written on the wire; Beast would refuse a
// header value a test wants to send as it stands (bytes past ASCII, say).
std::string head_of(const Reply& reply) {
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  // A trickled body is announced at full length too, so the client knows how much to wait for.
  // page("yok", 404) gives "HTTP/1.1 404 X" and "Content-Length: 3".
  head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
  return head;
}

template <class Stream>
asio::awaitable<void> serve(HttpServer::State& state, Stream& stream) {
  boost::beast::flat_buffer buffer;
  http::request_parser<http::string_body> parser;
  boost::system::error_code ec;
  co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
  // A request cut off or malformed ends here, before it is recorded.
  if (ec) co_return;
  Request request;
  request.target = std::string(parser.get().target());
  for (const auto& field : parser.get()) request.headers[lower(std::string(field.name_string()))] = std::string(field.value());
  const Reply reply = state.reply_for(request);
  // The buffer only points into the temporary string, which lives until the co_await is over.
  co_await asio::async_write(stream, asio::buffer(head_of(reply)), asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return;
  if (!reply.trickle) {
    co_await asio::async_write(stream, asio::buffer(reply.body), asio::redirect_error(asio::use_awaitable, ec));
    co_return;
  }
  asio::steady_timer timer(state.io);
  // The pause also comes before the first byte: 10 bytes with a 50 ms pause take at least 500 ms.
  for (const char c : reply.body) {
    timer.expires_after(*reply.trickle);
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    co_await asio::async_write(stream, asio::buffer(&c, 1), asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
  }
}

asio::awaitable<void> connection(HttpServer::State& state, tcp::socket socket) {
  boost::system::error_code ec;
  if (!state.tls) {
    co_await serve(state, socket);
    socket.shutdown(tcp::socket::shutdown_send, ec);
    co_return;
  }
  asio::ssl::stream<tcp::socket> stream(std::move(socket), *state.tls);
  co_await stream.async_handshake(asio::ssl::stream_base::server, asio::redirect_error(asio::use_awaitable, ec));
  // A client that turns the certificate down ends here, and no request of its is recorded.
  if (ec) co_return;
  co_await serve(state, stream);
  co_await stream.async_shutdown(asio::redirect_error(asio::use_awaitable, ec));
}

// The coroutines refer to the state without owning it: the state's own
// io_context destroys those still parked when the state goes, where a shared
// owner parked in it would keep both alive for ever.
asio::awaitable<void> accept_loop(HttpServer::State& state) {
  while (true) {
    boost::system::error_code ec;
    tcp::socket socket = co_await state.acceptor.async_accept(asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    // A coroutine per connection keeps a trickled reply from holding up the others.
    asio::co_spawn(state.io, connection(state, std::move(socket)), asio::detached);
  }
}

}  // namespace

Reply page(std::string body, unsigned status) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

Reply redirect_to(std::string location, unsigned status) {
  Reply reply;
  reply.status = status;
  reply.headers.emplace_back("Location", std::move(location));
  return reply;
}

// A failed bind throws before the thread exists, which same_port_servers() relies on. listen()
// comes before the thread too, so clients can connect as soon as the constructor returns.
HttpServer::HttpServer(std::string address, std::uint16_t port, bool tls) : state_(std::make_shared<State>()) {
  state_->address = std::move(address);
  state_->tls_on = tls;
  const tcp::endpoint endpoint(asio::ip::make_address(state_->address), port);
  state_->acceptor.open(endpoint.protocol());
  state_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  state_->acceptor.bind(endpoint);
  state_->acceptor.listen();
  if (tls) {
    const auto cert = testserver::make_certificate(testserver::CertFault::none);
    state_->tls.emplace(asio::ssl::context::tls_server);
    state_->tls->use_certificate(asio::buffer(cert.der), asio::ssl::context::asn1);
    state_->tls->use_private_key(asio::buffer(cert.key_der), asio::ssl::context::asn1);
  }
  asio::co_spawn(state_->io, accept_loop(*state_), asio::detached);
  state_->thread = std::thread([state = state_] { state->io.run(); });
}

HttpServer::~HttpServer() {
  state_->io.stop();
  state_->thread.join();
}

SamePortServers same_port_servers(const std::string& first, const std::string& second) {
  for (int attempt = 1;; ++attempt) {
    auto one = std::make_unique<HttpServer>(first);
    try {
      auto two = std::make_unique<HttpServer>(second, one->port());
      return {std::move(one), std::move(two)};
    } catch (const boost::system::system_error&) {
      // A failure drops the first server and tries a new free port; the twentieth passes the error
      // on.
      if (attempt == 20) throw;
    }
  }
}

std::uint16_t HttpServer::port() const { return state_->acceptor.local_endpoint().port(); }

std::string HttpServer::origin() const {
  return (state_->tls_on ? "https://" : "http://") + state_->address + ":" + std::to_string(port());
}

void HttpServer::route(const std::string& target, Reply reply) {
  std::lock_guard lock(state_->mutex);
  state_->routes[target] = std::move(reply);
}

std::vector<Request> HttpServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->seen;
}

}  // namespace lumbrio::testhttp
