// One page on the test host's WebSocket. Its first frame must be the host's
// token, else the socket closes before anything runs; after that every text
// frame is one command (a raw one followed by its binary frame), and answers
// and events go back in the order they are given, from whichever thread.
#pragma once

#include "apps/desktop/main/bridge/host.h"
#include "base/secret_bytes.h"

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace lumbrio::headless {

class PageSocket final : public std::enable_shared_from_this<PageSocket> {
 public:
  using Stream = boost::beast::websocket::stream<boost::beast::tcp_stream>;
  using Upgrade = boost::beast::http::request<boost::beast::http::string_body>;

  // `label`: the page's, "main" or "kamera".
  PageSocket(boost::beast::tcp_stream stream, bridge::Host& host, const std::string& token, std::string label);

  // Until the page goes; the upgrade request has passed its checks.
  boost::asio::awaitable<void> run(Upgrade upgrade);

 private:
  struct Frame {
    std::string text;
    SecretBytes bytes;
    bool binary = false;
    bool close = false;

    static Frame of_text(std::string text) {
      Frame f;
      f.text = std::move(text);
      return f;
    }
    static Frame of_bytes(SecretBytes bytes) {
      Frame f;
      f.bytes = std::move(bytes);
      f.binary = true;
      return f;
    }
    static Frame closing() {
      Frame f;
      f.close = true;
      return f;
    }
  };

  boost::asio::awaitable<bool> token_accepted();
  boost::asio::awaitable<void> serve();
  void answer(std::uint64_t call, bridge::Reply reply);
  void event(std::string_view name, std::optional<std::string_view> payload);
  void send(std::vector<Frame> frames);
  boost::asio::awaitable<void> write_out();

  Stream ws_;
  bridge::Host& host_;
  std::shared_ptr<bridge::HostPage> page_;  // while attached
  const std::string& token_;
  const std::string label_;
  std::deque<Frame> outbox_;  // only touched on the socket's executor
  bool writing_ = false;
};

}  // namespace lumbrio::headless
