// A bare WebSocket client for the server's own tests, so that they depend on
// nothing of the product's client. Every wait ends after a safety timeout.
#pragma once

#include "tests/server/test_server.h"

#include <memory>
#include <optional>
#include <string>

namespace lumbrio::testserver {

class WsClient {
 public:
  // Connects to server.url(), accepting whatever certificate it presents.
  explicit WsClient(const TestServer& server);
  ~WsClient();

  void send(const std::string& frame);
  // The next text frame; empty when the connection ended or nothing came in time.
  std::optional<std::string> read();
  // The DER certificate the server presented; empty over ws://.
  std::string peer_certificate() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumbrio::testserver
