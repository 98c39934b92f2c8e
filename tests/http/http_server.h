// A small HTTP/1.1 server for the link-preview tests: scripted answers per
// request target, bound to one loopback address (127.0.0.x) so that several
// servers can share a port, a count of the requests that reached it, and
// TLS with the test server's self-signed certificate when asked.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumbrio::testhttp {

struct Reply {
  unsigned status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Set: the headers go out at once, then the body a byte at a time with
  // this pause between bytes.
  std::optional<std::chrono::milliseconds> trickle;
};

// An answer with a body (and Content-Length), and a redirect.
Reply page(std::string body, unsigned status = 200);
Reply redirect_to(std::string location, unsigned status = 302);

struct Request {
  std::string target;
  std::map<std::string, std::string> headers;  // names in lower case
};

class HttpServer {
 public:
  // `port` 0: any free one.
  explicit HttpServer(std::string address, std::uint16_t port = 0, bool tls = false);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t port() const;
  // "http://127.0.0.x:port" (or https).
  std::string origin() const;
  // The answer for a request target (path and query); 404 for any other.
  void route(const std::string& target, Reply reply);
  // Requests that reached this server, in arrival order.
  std::vector<Request> requests() const;
  std::size_t request_count() const { return requests().size(); }

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Two servers on one port at two addresses. The port is free at the first
// address only, so fresh ones are tried until the second binds as well.
struct SamePortServers {
  std::unique_ptr<HttpServer> first;
  std::unique_ptr<HttpServer> second;
};
SamePortServers same_port_servers(const std::string& first, const std::string& second);

}  // namespace lumbrio::testhttp
