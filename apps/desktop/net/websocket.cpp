// connect_server: address list, pinned TLS configuration and the Beast stream.
#include "apps/desktop/net/websocket.h"

#include "apps/desktop/net/pinned_cert.h"
#include "apps/desktop/net/server_address.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/url/parse.hpp>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace lumbrio::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = beast::websocket;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// What the TLS verifier learned during one handshake.
struct Verifier {
  PinnedCert pinned;
  bool mismatch = false;
};

int verify_leaf(X509_STORE_CTX* store, void* arg) {
  auto* v = static_cast<Verifier*>(arg);
  X509* leaf = X509_STORE_CTX_get0_cert(store);
  unsigned char* der = nullptr;
  const int len = leaf ? i2d_X509(leaf, &der) : -1;
  bool ok = false;
  if (len > 0) ok = v->pinned.verify_cert({der, static_cast<std::size_t>(len)});
  OPENSSL_free(der);
  if (!ok) {
    v->mismatch = true;
    X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
  }
  return ok ? 1 : 0;
}

// TLS 1.2 and 1.3 with the suites, groups and signature schemes we offer.
std::shared_ptr<asio::ssl::context> make_tls_context(Verifier& verifier) {
  auto ctx = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
  SSL_CTX* native = ctx->native_handle();
  SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
  SSL_CTX_set_max_proto_version(native, TLS1_3_VERSION);
  SSL_CTX_set_ciphersuites(native, "TLS_AES_256_GCM_SHA384:TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256");
  SSL_CTX_set_cipher_list(native,
                          "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-ECDSA-CHACHA20-POLY1305:"
                          "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-RSA-CHACHA20-POLY1305");
  SSL_CTX_set1_groups_list(native, "X25519:P-256:P-384");
  SSL_CTX_set1_sigalgs_list(native, std::string(PinnedCert::signature_schemes()).c_str());
  SSL_CTX_set_verify(native, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_cert_verify_callback(native, verify_leaf, &verifier);
  return ctx;
}

std::string error_text(const boost::system::error_code& ec) { return ec.message(); }

// Whether the socket's reader waits for the peer. Beast reads the transport
// only once its buffers (and, over TLS, the TLS layer's) hold no whole frame,
// and asks the transport's rate policy before every such read: a read that
// then finds nothing received waits for the peer.
struct ReadWatch {
  tcp::socket* socket = nullptr;
  std::function<void()> on_wait;
  std::atomic<bool> waiting{false};

  void read_starts() {
    boost::system::error_code ec;
    if (socket->available(ec) > 0 || ec) return;  // bytes wait, or the read fails at once
    waiting.store(true, std::memory_order_relaxed);
    if (on_wait) on_wait();
  }
  void bytes_came(std::size_t n) {
    if (n > 0) waiting.store(false, std::memory_order_relaxed);  // a 0-byte read is TLS's own no-op
  }
};

// The transport's rate policy: no limit, only the watch, which it shares
// with the socket, as the transport may outlive the socket by a pending
// operation.
class WatchedReads {
 public:
  std::shared_ptr<ReadWatch> watch;

 private:
  friend class beast::rate_policy_access;
  static constexpr std::size_t ALL = std::numeric_limits<std::size_t>::max();
  std::size_t available_read_bytes() {
    if (watch) watch->read_starts();
    return ALL;
  }
  std::size_t available_write_bytes() const noexcept { return ALL; }
  void transfer_read_bytes(std::size_t n) {
    if (watch) watch->bytes_came(n);
  }
  void transfer_write_bytes(std::size_t) const noexcept {}
  void on_timer() const noexcept {}
};

using Transport = beast::basic_stream<tcp, asio::any_io_executor, WatchedReads>;

template <class Stream>
class BeastWebSocket final : public WebSocket {
 public:
  template <class... Args>
  explicit BeastWebSocket(std::shared_ptr<void> keep_alive, Args&&... args)
      : keep_alive_(std::move(keep_alive)), ws_(std::forward<Args>(args)...) {
    auto& transport = beast::get_lowest_layer(ws_);
    watch_->socket = &transport.socket();
    transport.rate_policy().watch = watch_;
  }

  ws::stream<Stream>& stream() { return ws_; }

  // The frame is read straight into the string it is handed back as: no
  // buffer of its own per frame and no copy.
  asio::awaitable<Result<std::string>> read() override {
    std::string frame;
    while (true) {
      auto buffer = asio::dynamic_buffer(frame);
      auto [ec, n] = co_await ws_.async_read(buffer, use_tuple);
      if (ec == ws::error::closed || ec == asio::error::eof) co_return fail(std::string(CLOSED_TEXT));
      if (ec) co_return fail(error_text(ec));
      if (ws_.got_text()) co_return frame;
      frame.clear();
      if (on_frame_) on_frame_();  // a binary frame passed over is a sign of life too
    }
  }

  asio::awaitable<Result<>> write(std::string text) override {
    ws_.text(true);
    auto [ec, n] = co_await ws_.async_write(asio::buffer(text), use_tuple);
    if (ec) co_return fail(error_text(ec));
    co_return Result<>{};
  }

  asio::awaitable<Result<>> ping() override {
    auto [ec] = co_await ws_.async_ping({}, use_tuple);
    if (ec) co_return fail(error_text(ec));
    co_return Result<>{};
  }

  asio::awaitable<void> close() override {
    co_await ws_.async_close(ws::close_code::normal, use_tuple);
  }

  void abort() override {
    boost::system::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  void on_control(std::function<void()> callback) override {
    on_frame_ = std::move(callback);
    ws_.control_callback([this](ws::frame_type, beast::string_view) {
      if (on_frame_) on_frame_();
    });
  }

  bool read_waits() const override { return watch_->waiting.load(std::memory_order_relaxed); }
  void on_read_wait(std::function<void()> callback) override { watch_->on_wait = std::move(callback); }

 private:
  std::shared_ptr<void> keep_alive_;  // the TLS context and its verifier
  std::shared_ptr<ReadWatch> watch_ = std::make_shared<ReadWatch>();
  ws::stream<Stream> ws_;
  std::function<void()> on_frame_;
};

using PlainSocket = BeastWebSocket<Transport>;
using TlsSocket = BeastWebSocket<beast::ssl_stream<Transport>>;

struct Target {
  std::string host;
  std::string port;
  std::string host_header;
  std::string path;
  bool dns_name = false;
};

Result<Target> parse_target(std::string_view url, bool tls) {
  auto parsed = boost::urls::parse_uri(url);
  if (!parsed) return fail("geçersiz adres: " + parsed.error().message());
  Target t;
  const auto& u = *parsed;
  t.host = u.host_type() == boost::urls::host_type::ipv6 ? std::string(u.host_ipv6_address().to_string())
                                                          : std::string(u.encoded_host());
  if (t.host.empty()) return fail("geçersiz adres: sunucu adı yok");
  t.dns_name = u.host_type() == boost::urls::host_type::name;
  t.port = u.has_port() ? std::string(u.port()) : (tls ? "443" : "80");
  t.host_header = std::string(u.encoded_host_and_port());
  t.path = u.encoded_path().empty() ? "/" : std::string(u.encoded_path());
  if (u.has_query()) t.path += "?" + std::string(u.encoded_query());
  return t;
}

// The opening handshake sends only the headers the protocol needs.
template <class S>
void plain_handshake_headers(ws::stream<S>& s) {
  s.set_option(ws::stream_base::decorator([](ws::request_type& req) { req.erase(beast::http::field::user_agent); }));
}

// Ways to stop an attempt that hangs: resolvers and sockets ignore plain
// cancellation. They point into the attempt's frame, so the attempt withdraws
// them itself when it ends, before its result reaches anyone.
class Aborts {
 public:
  void add(std::function<void()> f) { list_.push_back(std::move(f)); }
  void run() {
    for (auto& f : std::exchange(list_, {})) f();
  }
  struct Withdraw {
    Aborts& aborts;
    ~Withdraw() { aborts.list_.clear(); }
  };

 private:
  std::vector<std::function<void()>> list_;
};

// One entry, without its time limit.
asio::awaitable<Result<std::unique_ptr<WebSocket>>> open_entry(const ServerEntry& entry, const Target& target,
                                                               Aborts& aborts) {
  Aborts::Withdraw withdraw{aborts};
  auto on_abort = [&aborts](std::function<void()> f) { aborts.add(std::move(f)); };
  auto ex = co_await asio::this_coro::executor;
  tcp::resolver resolver(ex);
  on_abort([&resolver] { resolver.cancel(); });
  auto [rec, endpoints] = co_await resolver.async_resolve(target.host, target.port, use_tuple);
  if (rec) co_return fail(error_text(rec));

  if (!entry.tls) {
    auto sock = std::make_unique<PlainSocket>(nullptr, ex);
    auto& s = sock->stream();
    on_abort([p = sock.get()] { p->abort(); });
    auto [cec, ep] = co_await beast::get_lowest_layer(s).async_connect(endpoints, use_tuple);
    if (cec) co_return fail(error_text(cec));
    beast::get_lowest_layer(s).socket().set_option(tcp::no_delay(true));
    plain_handshake_headers(s);
    auto [hec] = co_await s.async_handshake(target.host_header, target.path, use_tuple);
    if (hec) co_return fail(error_text(hec));
    co_return std::unique_ptr<WebSocket>(std::move(sock));
  }

  auto verifier = std::make_shared<Verifier>(Verifier{PinnedCert(*entry.pin)});
  auto ctx = make_tls_context(*verifier);
  auto keep = std::make_shared<std::pair<std::shared_ptr<Verifier>, std::shared_ptr<asio::ssl::context>>>(verifier, ctx);
  auto sock = std::make_unique<TlsSocket>(keep, ex, *ctx);
  auto& s = sock->stream();
  on_abort([p = sock.get()] { p->abort(); });
  auto [cec, ep] = co_await beast::get_lowest_layer(s).async_connect(endpoints, use_tuple);
  if (cec) co_return fail(error_text(cec));
  beast::get_lowest_layer(s).socket().set_option(tcp::no_delay(true));
  if (target.dns_name) SSL_set_tlsext_host_name(s.next_layer().native_handle(), target.host.c_str());
  auto [tec] = co_await s.next_layer().async_handshake(asio::ssl::stream_base::client, use_tuple);
  if (tec) co_return fail(verifier->mismatch ? std::string(PIN_MISMATCH_TEXT) : error_text(tec));
  plain_handshake_headers(s);
  auto [hec] = co_await s.async_handshake(target.host_header, target.path, use_tuple);
  if (hec) co_return fail(error_text(hec));
  co_return std::unique_ptr<WebSocket>(std::move(sock));
}

// One entry within the attempt's time limit.
asio::awaitable<Result<std::unique_ptr<WebSocket>>> attempt(std::string_view text, const ConnectOptions& options) {
  auto entry = parse_entry(text);
  if (!entry) co_return entry.error();
  auto target = parse_target(entry->url, entry->tls);
  if (!target) co_return target.error();

  // Both halves run on the caller's executor (one strand), so the watchdog never
  // runs while the attempt is withdrawing its aborts.
  Aborts aborts;
  auto watchdog = [&]() -> asio::awaitable<void> {
    co_await options.clock->sleep(options.attempt_timeout);
    aborts.run();
  };
  auto outcome = co_await (open_entry(*entry, *target, aborts) || watchdog());
  if (outcome.index() == 1) co_return fail("zaman aşımı");
  co_return std::move(std::get<0>(outcome));
}

}  // namespace

asio::awaitable<Result<std::unique_ptr<WebSocket>>> connect_server(std::string_view address, ConnectOptions options) {
  Result<std::unique_ptr<WebSocket>> last = fail("adres yok");
  for (std::string_view entry : address_entries(address)) {
    last = co_await attempt(entry, options);
    if (last) co_return last;
  }
  co_return last;
}

std::string connect_error_text(const Error& error) { return "sunucuya bağlanılamadı: " + error.text(); }

}  // namespace lumbrio::net
