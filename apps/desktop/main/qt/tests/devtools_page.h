// A page of the program seen through the devtools protocol on a loopback
// port: its address, and expressions evaluated in it. Every read and write
// on the socket has a time limit; a connection closed for a missed limit (a
// page too busy to answer in time) is opened again by the next command.
#pragma once

#include "proto/json_writer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::desktop::testing {

struct PageTarget {
  std::string type;
  std::string url;
  std::string title;
  std::string webSocketDebuggerUrl;
};

// A loopback port nothing listens on right now.
unsigned short free_port();

// The first page target, none when the port does not answer.
std::optional<PageTarget> first_page(unsigned short port);

class DevtoolsPage {
 public:
  // Waits for a page whose address starts with `url_prefix`, at most `wait`.
  static std::unique_ptr<DevtoolsPage> open(unsigned short port, std::string_view url_prefix,
                                            std::chrono::milliseconds wait);

  // String(await expression), or none when the page did not answer.
  std::optional<std::string> evaluate(std::string_view expression);
  // The same in a world of its own inside the page's first child frame, with
  // that frame's origin; none without such a frame.
  std::optional<std::string> evaluate_in_child_frame(std::string_view expression);
  // Runs `source` first in every document the page loads from now on, while
  // this connection lasts.
  bool run_on_new_documents(std::string_view source);
  // The page as drawn now, as PNG bytes; none when the page did not answer.
  std::optional<std::string> screenshot_png();

  DevtoolsPage(unsigned short port, std::string target) : port_(port), target_(std::move(target)) {}

 private:
  // A new connection to the page, with the scripts for new documents given again.
  bool connect();
  bool add_script(std::string_view source);
  // The reply frame to one command, none when the page did not answer.
  std::optional<std::string> request(std::string_view method, const std::function<void(proto::json::Writer&)>& params);
  std::optional<std::string> evaluate_in(std::string_view expression, std::optional<std::int64_t> context);

  unsigned short port_;
  std::string target_;
  std::vector<std::string> scripts_;
  std::unique_ptr<boost::beast::websocket::stream<boost::asio::ip::tcp::socket>> ws_;
  int next_id_ = 1;
};

}  // namespace lumbrio::desktop::testing
