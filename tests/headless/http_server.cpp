/*
 * Serves the front-end files and passes bridge sockets on to PageSocket, all from one loopback
 * port. The constructor binds the port, start launches accept_all, and that gives each connection
 * its own serve coroutine. serve answers requests in turn until the connection ends or an upgrade
 * takes over the stream. The io context, web root and host are held by reference and the
 * coroutines use this object, so all of them must outlive the running coroutines.
 */
#include "tests/headless/http_server.h"

#include "apps/desktop/main/app_pages.h"
#include "tests/headless/page_socket.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <chrono>
#include <memory>
#include <utility>

namespace lumbrio::headless {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using asio::use_awaitable;

namespace {

constexpr auto REQUEST_TIME_LIMIT = std::chrono::seconds(30);

// Without a query or fragment find_first_of gives npos and the whole target is kept;
// "/index.html?token=ab" gives "/index.html".
std::string_view path_of(std::string_view target) { return target.substr(0, target.find_first_of("?#")); }

http::response<http::string_body> reply(const PageSocket::Upgrade& req, http::status status, std::string_view type,
                                        std::string body) {
  http::response<http::string_body> res(status, req.version());
  res.set(http::field::content_type, type);
  res.set("Content-Security-Policy", desktop::CONTENT_SECURITY_POLICY);
  res.set(http::field::cache_control, "no-store");
  res.set("X-Content-Type-Options", "nosniff");
  res.keep_alive(req.keep_alive());
  res.body() = std::move(body);
  // Sets Content-Length from the body, so it has to come after the body is in place.
  res.prepare_payload();
  return res;
}

}  // namespace

// The whole query is compared, not parsed: "/_bridge?" gives the main label, but
// "/_bridge?page=main&x=1" gives none and serve answers it with forbidden.
std::optional<std::string> page_label_of(std::string_view target) {
  const auto query = target.find('?');
  if (query == std::string_view::npos) return std::string(bridge::MAIN_PAGE_LABEL);
  const std::string_view rest = target.substr(query + 1);
  if (rest == "page=kamera") return std::string(bridge::KAMERA_PAGE_LABEL);
  if (rest.empty() || rest == "page=main") return std::string(bridge::MAIN_PAGE_LABEL);
  return std::nullopt;
}

// Port 0 lets the system choose a free port. The origin is built from the port actually bound, so
// acceptor_ must stay declared before origin_, as members are initialized in declaration order.
HttpServer::HttpServer(asio::io_context& io, const WebRoot& web, bridge::Host& host, std::string token)
    : io_(io),
      web_(web),
      host_(host),
      token_(std::move(token)),
      acceptor_(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0)),
      origin_("http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port())) {}

void HttpServer::start() { asio::co_spawn(io_, accept_all(), asio::detached); }

asio::awaitable<void> HttpServer::accept_all() {
  for (;;) {
    tcp::socket socket = co_await acceptor_.async_accept(use_awaitable);
    // A WebSocket answer goes out in several frames; with Nagle's delay each
    // answer past the first frame waited for the page's delayed ack (40 ms).
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    asio::co_spawn(io_, serve(std::move(socket)), asio::detached);
  }
}

asio::awaitable<void> HttpServer::serve(tcp::socket socket) {
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer;
  try {
    for (;;) {
      // A fresh request for each round, while the buffer outlives the loop body: it may already
      // hold the first bytes of the next request.
      PageSocket::Upgrade req;
      // Restarts the deadline each round; it covers the idle wait on a kept-alive connection, the
      // read and the write of the answer. When it runs out, the pending operation throws and the
      // catch below ends the connection.
      stream.expires_after(REQUEST_TIME_LIMIT);
      co_await http::async_read(stream, buffer, req, use_awaitable);
      const std::string_view path = path_of(req.target());
      if (path == BRIDGE_PATH && beast::websocket::is_upgrade(req)) {
        const auto label = page_label_of(req.target());
        if (req[http::field::origin] != origin_ || !label) {
          co_await http::async_write(stream, reply(req, http::status::forbidden, "text/plain", "forbidden"),
                                     use_awaitable);
          break;
        }
        // From here the page owns the stream, so this coroutine returns instead of reaching the
        // shutdown at the end. The label is a copy of its own and stays usable after req is moved.
        auto page = std::make_shared<PageSocket>(std::move(stream), host_, token_, *label);
        co_await page->run(std::move(req));
        if (closed_) closed_(*label);
        co_return;
      }
      // Methods other than GET get the same not found answer as an unknown path.
      const WebFile* file = req.method() == http::verb::get ? web_.find(path) : nullptr;
      auto res = file ? reply(req, http::status::ok, file->type, file->body)
                      : reply(req, http::status::not_found, "text/plain", "not found");
      co_await http::async_write(stream, res, use_awaitable);
      if (!res.keep_alive()) break;
    }
  } catch (const boost::system::system_error&) {
    co_return;  // the browser closed or stalled
  }
  beast::error_code ignored;
  // Closes only the sending side, which tells the browser that no further answer follows; an error
  // no longer matters here.
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

}  // namespace lumbrio::headless
