#include "apps/desktop/net/pinned_cert.h"
#include "apps/desktop/net/websocket.h"
#include "tests/server/test_server.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace lumbrio::net {
namespace {

namespace asio = boost::asio;
using testserver::CertFault;
using testserver::Options;
using testserver::TestServer;
using testserver::Transport;

// Runs connect_server on its own io_context; `while_waiting` may move a manual clock.
Result<std::unique_ptr<WebSocket>> connect(asio::io_context& io, const std::string& address, ConnectOptions options = {},
                                           const std::function<void()>& while_waiting = {}) {
  auto done = asio::co_spawn(io, connect_server(address, std::move(options)), asio::use_future);
  std::thread runner([&io] { io.run(); });
  if (while_waiting) while_waiting();
  runner.join();
  io.restart();
  return done.get();
}

std::string outcome(const std::string& address) {
  asio::io_context io;
  auto ws = connect(io, address);
  return ws ? "open" : ws.error().text();
}

const std::string WRONG_PIN = std::string(64, 'a');

TEST(ConnectServer, TrustsThePinAndNothingElse) {
  TestServer plain_cert(Options{});
  TestServer expired(Options{.cert_fault = CertFault::expired});
  TestServer wrong_host(Options{.cert_fault = CertFault::wrong_host});
  for (auto* s : {&plain_cert, &expired, &wrong_host}) s->start();
  const std::string spki = plain_cert.spki_pin().substr(std::string("#spki=").size());
  struct Case {
    const char* what;
    std::string address;
    std::string expected;
  };
  const Case cases[] = {
      {"certificate pin", plain_cert.url() + plain_cert.cert_pin(), "open"},
      {"key pin", plain_cert.url() + plain_cert.spki_pin(), "open"},
      {"second of two key pins", plain_cert.url() + "#spki=" + WRONG_PIN + "," + spki, "open"},
      {"expired certificate with its key pin", expired.url() + expired.spki_pin(), "open"},
      {"other host name with its certificate pin", wrong_host.url() + wrong_host.cert_pin(), "open"},
      {"wrong certificate pin", plain_cert.url() + "#sha256=" + WRONG_PIN, std::string(PIN_MISMATCH_TEXT)},
      {"another server's certificate pin", plain_cert.url() + expired.cert_pin(), std::string(PIN_MISMATCH_TEXT)},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.address), c.expected) << c.what;
}

TEST(ConnectServer, TriesEntriesInOrderAndReportsTheLastError) {
  TestServer tls(Options{});
  TestServer plain(Options{.transport = Transport::plain});
  tls.start();
  plain.start();
  const std::string refused = "ws://127.0.0.1:1/ws";
  EXPECT_EQ(outcome(" | " + refused + " |" + tls.address()), "open");
  EXPECT_EQ(outcome(tls.url() + "#sha256=12|" + tls.address()), "open") << "a bad pin only ends its own entry";
  EXPECT_EQ(outcome(tls.url() + "#sha256=12|" + refused), "Connection refused");
  EXPECT_EQ(outcome(refused + "|" + tls.url() + "#sha256=12"), "parmak izi 64 onaltılık karakter olmalı");
  EXPECT_EQ(outcome(" | |"), "adres yok");
  EXPECT_EQ(outcome(plain.url() + "#sha256=" + WRONG_PIN), "open") << "a ws:// pin is checked for syntax only";
}

TEST(ConnectServer, AttemptTimesOutAsAWholeThenTheNextEntryIsTried) {
  // Accepts TCP connections and never speaks: every handshake hangs.
  asio::io_context mute_io;
  asio::ip::tcp::acceptor mute(mute_io, {asio::ip::make_address("127.0.0.1"), 0});
  const auto port = mute.local_endpoint().port();
  const std::string hanging = "wss://127.0.0.1:" + std::to_string(port) + "/ws#sha256=" + WRONG_PIN;

  auto clock = std::make_shared<ManualClock>();
  auto advance_when_waiting = [&] {
    while (clock->sleepers() == 0) std::this_thread::yield();
    clock->advance(std::chrono::milliseconds(12'000));
  };
  asio::io_context io;
  auto alone = connect(io, hanging, ConnectOptions{.clock = clock}, advance_when_waiting);
  EXPECT_EQ(alone ? "open" : alone.error().text(), "zaman aşımı");

  auto then_refused = connect(io, hanging + "|ws://127.0.0.1:1/", ConnectOptions{.clock = clock}, advance_when_waiting);
  EXPECT_EQ(then_refused ? "open" : then_refused.error().text(), "Connection refused");
  EXPECT_EQ(connect_error_text(Error("zaman aşımı")), "sunucuya bağlanılamadı: zaman aşımı");
}

TEST(ConnectServer, OpenSocketCarriesTextFramesAndReportsControlFrames) {
  TestServer server(Options{});
  server.start();
  asio::io_context io;
  auto ws = connect(io, server.address());
  ASSERT_TRUE(ws) << ws.error().text();
  auto exchange = [&]() -> asio::awaitable<std::string> {
    auto sent = co_await (*ws)->write(R"({"t":"login","device_id":"nobody"})");
    if (!sent) co_return sent.error().text();
    auto reply = co_await (*ws)->read();
    co_return reply ? *reply : reply.error().text();
  };
  auto reply = asio::co_spawn(io, exchange(), asio::use_future);
  io.run();
  EXPECT_NE(reply.get().find("auth_failed"), std::string::npos) << "an unknown device is refused by the server";
}

}  // namespace
}  // namespace lumbrio::net
