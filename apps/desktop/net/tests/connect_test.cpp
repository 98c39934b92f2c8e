/*
 * Drives connect_server against peers on the local machine and compares how each attempt ended.
 * connect() spawns the attempt and runs its io_context on a helper thread until nothing is left to
 * do; outcome() reduces the result to "open" or the error's text, which the tables of cases
 * compare. Most peers are TestServers, started before their addresses are read; a silent acceptor
 * and a small WebSocket peer stand in where a misbehaving or scripted one is needed. Tests that go
 * on to use the socket run the same io_context again.
 */
#include "apps/desktop/net/pinned_cert.h"
#include "apps/desktop/net/websocket.h"
#include "tests/server/test_server.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace lumbrio::net::connect_test {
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
  // A separate thread runs the attempt so that the calling one is free to move a manual clock
  // meanwhile.
  std::thread runner([&io] { io.run(); });
  if (while_waiting) while_waiting();
  runner.join();
  // run() returns with the context stopped, and a later run() would return at once without this;
  // callers use the same context for reads and writes.
  io.restart();
  return done.get();
}

std::string outcome(const std::string& address) {
  asio::io_context io;
  // Declared after `io`, so the socket is destroyed while its io_context still exists.
  auto ws = connect(io, address);
  return ws ? "open" : ws.error().text();
}

// Well-formed as a pin, so an attempt with it gets past the syntax check and fails only when the
// certificate is compared.
const std::string WRONG_PIN = std::string(64, 'a');

// A defaulted coroutine argument holding a shared_ptr is destroyed twice by
// g++ 12, so every caller names its options.
template <class Address>
concept ConnectsWithDefaultOptions = requires(Address address) { connect_server(address); };
// The build stops here if `options` gains a default value.
static_assert(!ConnectsWithDefaultOptions<std::string_view>);

TEST(ConnectServer, TrustsThePinAndNothingElse) {
  TestServer plain_cert(Options{});
  TestServer expired(Options{.cert_fault = CertFault::expired});
  TestServer wrong_host(Options{.cert_fault = CertFault::wrong_host});
  for (auto* s : {&plain_cert, &expired, &wrong_host}) s->start();
  // The bare digest without its "#spki=" prefix, so that it can follow another pin after a comma
  // in one fragment.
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

// Whether a client that speaks every version, suite and group OpenSSL knows
// completes a TLS handshake with the server: the server really offers them.
bool permissive_handshake(std::uint16_t port) {
  asio::io_context io;
  asio::ssl::context ctx(asio::ssl::context::tls_client);
  SSL_CTX* native = ctx.native_handle();
  // At higher security levels OpenSSL itself refuses old versions and weak suites, and the client
  // would then fail for its own reasons. No verification is asked for either, so the certificate
  // does not affect the answer.
  SSL_CTX_set_security_level(native, 0);
  SSL_CTX_set_min_proto_version(native, TLS1_VERSION);
  // This list governs TLS 1.2 and below; TLS 1.3 suites are set apart by the next call, which
  // names the CCM ones because OpenSSL leaves them out by default.
  SSL_CTX_set_cipher_list(native, "ALL:@SECLEVEL=0");
  SSL_CTX_set_ciphersuites(native, "TLS_AES_128_GCM_SHA256:TLS_AES_128_CCM_SHA256:TLS_AES_128_CCM_8_SHA256");
  SSL_CTX_set1_groups_list(native, "X25519:P-256:P-384:P-521:X448:ffdhe2048");
  asio::ssl::stream<asio::ip::tcp::socket> stream(io, ctx);
  boost::system::error_code ec;
  stream.next_layer().connect({asio::ip::make_address("127.0.0.1"), port}, ec);
  if (!ec) stream.handshake(asio::ssl::stream_base::client, ec);
  return !ec;
}

TEST(ConnectServer, RefusesVersionsSuitesAndGroupsOutsideItsList) {
  struct Case {
    const char* proves;
    testserver::TlsOffer offer;
  };
  const Case cases[] = {
      {"TLS 1.1 only", {.min_version = TLS1_1_VERSION, .max_version = TLS1_1_VERSION}},
      {"a TLS 1.2 suite without forward-secret AEAD", {.max_version = TLS1_2_VERSION, .ciphers = "ECDHE-ECDSA-AES128-SHA256"}},
      {"a TLS 1.3 suite outside the list", {.min_version = TLS1_3_VERSION, .suites = "TLS_AES_128_CCM_SHA256"}},
      {"only a TLS 1.3 group outside the list", {.min_version = TLS1_3_VERSION, .groups = "P-521"}},
      {"only a TLS 1.2 group outside the list", {.max_version = TLS1_2_VERSION, .groups = "P-521"}},
  };
  for (const auto& c : cases) {
    TestServer server(Options{.tls_offer = c.offer});
    server.start();
    // Without this check a server that failed to start, or could not serve the offer at all, would
    // make the refusal below pass for the wrong reason.
    EXPECT_TRUE(permissive_handshake(server.port())) << c.proves << ": the server must offer it";
    EXPECT_NE(outcome(server.address()), "open") << c.proves;
  }
}

TEST(ConnectServer, TriesEntriesInOrderAndReportsTheLastError) {
  TestServer tls(Options{});
  TestServer plain(Options{.transport = Transport::plain});
  tls.start();
  plain.start();
  // Relies on nothing listening on port 1, so the connection is refused at once instead of timing
  // out.
  const std::string refused = "ws://127.0.0.1:1/ws";
  EXPECT_EQ(outcome(" | " + refused + " |" + tls.address()), "open");
  EXPECT_EQ(outcome(tls.url() + "#sha256=12|" + tls.address()), "open") << "a bad pin only ends its own entry";
  // The same two failing entries in both orders: the text reported is that of whichever came last.
  // A list of blanks makes no attempt and has an error of its own.
  EXPECT_EQ(outcome(tls.url() + "#sha256=12|" + refused), "Connection refused");
  EXPECT_EQ(outcome(refused + "|" + tls.url() + "#sha256=12"), "parmak izi 64 onaltılık karakter olmalı");
  EXPECT_EQ(outcome(" | |"), "adres yok");
  EXPECT_EQ(outcome(plain.url() + "#sha256=" + WRONG_PIN), "open") << "a ws:// pin is checked for syntax only";
}

TEST(ConnectServer, AttemptTimesOutAsAWholeThenTheNextEntryIsTried) {
  // Accepts TCP connections and never speaks: every handshake hangs.
  asio::io_context mute_io;
  // Port 0 lets the system choose a free one. The kernel completes TCP connections for a listening
  // socket even though accept() is never called, so the client connects and then waits in the TLS
  // handshake; the pin is never compared.
  asio::ip::tcp::acceptor mute(mute_io, {asio::ip::make_address("127.0.0.1"), 0});
  const auto port = mute.local_endpoint().port();
  const std::string hanging = "wss://127.0.0.1:" + std::to_string(port) + "/ws#sha256=" + WRONG_PIN;

  auto clock = std::make_shared<ManualClock>();
  // Waits until the attempt sleeps on the clock before moving it: an earlier advance would pass
  // before the deadline was set, and the attempt would hang. It moves time once, so only one entry
  // of a list may hang.
  auto advance_when_waiting = [&] {
    while (clock->sleepers() == 0) std::this_thread::yield();
    clock->advance(std::chrono::milliseconds(12'000));
  };
  asio::io_context io;
  auto alone = connect(io, hanging, ConnectOptions{.clock = clock}, advance_when_waiting);
  EXPECT_EQ(alone ? "open" : alone.error().text(), "zaman aşımı");

  // The first entry uses up the single advance; the second is refused without needing the clock.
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
  // A failed write or read comes back as its error text, which then fails the search for
  // "auth_failed" below.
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

TEST(ConnectServer, FramesPassedOverAreReportedBesideControlFrames) {
  // A ws:// peer that sends two binary frames, then one text frame.
  asio::io_context peer_io;
  asio::ip::tcp::acceptor acceptor(peer_io, {asio::ip::make_address("127.0.0.1"), 0});
  const auto port = acceptor.local_endpoint().port();
  // The peer blocks in accept(), so it needs a thread of its own while the client connects.
  std::thread peer([&] {
    boost::beast::websocket::stream<asio::ip::tcp::socket> ws(acceptor.accept());
    ws.accept();
    ws.binary(true);
    // The temporary string is enough because this write is synchronous: it returns before the
    // string is destroyed.
    ws.write(asio::buffer(std::string("\x01\x02")));
    ws.write(asio::buffer(std::string("\x03")));
    ws.text(true);
    ws.write(asio::buffer(std::string(R"({"t":"ping"})")));
    boost::beast::flat_buffer rest;
    boost::system::error_code ec;
    // Keeps the peer's socket open while the client reads; the error that ends the wait is
    // expected and ignored.
    ws.read(rest, ec);  // until the client goes
  });

  asio::io_context io;
  auto ws = connect(io, "ws://127.0.0.1:" + std::to_string(port) + "/ws");
  ASSERT_TRUE(ws) << ws.error().text();
  int passed_over = 0;
  (*ws)->on_control([&] { ++passed_over; });
  auto text = asio::co_spawn(io, (*ws)->read(), asio::use_future);
  io.run();
  io.restart();
  EXPECT_EQ(text.get().value(), R"({"t":"ping"})");
  // One call for each binary frame, while read() returned only the text frame behind them.
  EXPECT_EQ(passed_over, 2);
  (*ws)->abort();
  // Destroying the client's socket ends the peer's last read; the join below would otherwise wait
  // forever.
  ws->reset();
  peer.join();
}

}  // namespace
}  // namespace lumbrio::net::connect_test
