// The test host's HTTP side on 127.0.0.1: the front-end files from their
// exact list with the content security policy, and the page socket at
// /_bridge, upgraded only for the host's own origin so no other page the
// browser shows can reach the back end. The page's label is "main" unless
// the socket's address says "?page=kamera" (the kamera window's page).
#pragma once

#include "apps/desktop/main/bridge/host.h"
#include "tests/headless/web_root.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <functional>
#include <optional>
#include <string>

namespace lumbrio::headless {

inline constexpr std::string_view BRIDGE_PATH = "/_bridge";

class HttpServer {
 public:
  // Listens on an ephemeral port at once; `token` is what each page socket must send first.
  HttpServer(boost::asio::io_context& io, const WebRoot& web, bridge::Host& host, std::string token);

  // Told the label of every page whose socket closed.
  void on_page_closed(std::function<void(const std::string& label)> closed) { closed_ = std::move(closed); }

  void start();
  // "http://127.0.0.1:{port}"
  const std::string& origin() const noexcept { return origin_; }

 private:
  boost::asio::awaitable<void> accept_all();
  boost::asio::awaitable<void> serve(boost::asio::ip::tcp::socket socket);

  boost::asio::io_context& io_;
  const WebRoot& web_;
  bridge::Host& host_;
  const std::string token_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::string origin_;
  std::function<void(const std::string&)> closed_;
};

// The label a page socket's address names: "main" without "page=", none for an unknown one.
std::optional<std::string> page_label_of(std::string_view target);

}  // namespace lumbrio::headless
