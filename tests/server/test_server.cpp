// Owns the server's I/O thread, listener and TLS setup; every call from a
// test that touches connections runs on that thread and waits for it.
#include "tests/server/test_server.h"

#include "tests/server/certificate.h"
#include "tests/server/faults.h"
#include "tests/server/server_frames.h"
#include "tests/server/server_state.h"
#include "tests/server/session.h"
#include "tests/server/socket.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <openssl/ssl.h>
#include <sodium.h>

#include <future>
#include <stdexcept>
#include <thread>

namespace lumbrio::testserver {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// Runs a loopback server on a thread of its own and gives tests a blocking interface to it. Each
// accepted connection gets its own coroutine, which performs the handshakes, enters the session in
// the table, runs it and takes it out again. Calls that reach into sessions are posted to the I/O
// thread and waited for, while those on the state, the fault plan and the blobs go straight to
// these objects. A server is started at most once, and stopping it ends the thread before the
// session table is emptied.
std::int64_t system_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Narrows (or, below TLS 1.2, widens) what the server's TLS side speaks.
void apply_offer(asio::ssl::context& tls, const TlsOffer& offer) {
  SSL_CTX* native = tls.native_handle();
  if (offer.min_version) {
    // The context arrives with these versions switched off by option flags, which would overrule a
    // lower minimum version.
    SSL_CTX_clear_options(native, SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_1);
    // OpenSSL's higher security levels can rule out what the older versions need, so a minimum
    // such as TLS 1.0 also lowers the level to 0.
    if (offer.min_version < TLS1_2_VERSION) SSL_CTX_set_security_level(native, 0);
    SSL_CTX_set_min_proto_version(native, offer.min_version);
  }
  if (offer.max_version) SSL_CTX_set_max_proto_version(native, offer.max_version);
  if (!offer.ciphers.empty()) SSL_CTX_set_cipher_list(native, offer.ciphers.c_str());
  // TLS 1.3 suites have their own list; the cipher list above governs TLS 1.2 and below.
  if (!offer.suites.empty()) SSL_CTX_set_ciphersuites(native, offer.suites.c_str());
  if (!offer.groups.empty()) SSL_CTX_set1_groups_list(native, offer.groups.c_str());
}

}  // namespace

struct TestServer::Impl {
  // The members are initialised in the order they are declared, so the clock is read from the
  // options already stored, not from the moved-from parameter. Only a TLS server gets a
  // certificate, and later code takes its presence as the sign of TLS.
  explicit Impl(Options o)
      : options(std::move(o)),
        state(options.clock ? options.clock : system_ms),
        frames(options.nulls_for_absent) {
    if (options.transport == Transport::tls) cert = make_certificate(options.cert_fault);
  }

  // Runs `f` on the I/O thread and waits for its result; directly once the thread has ended.
  template <class F>
  auto on_io(F f) -> decltype(f()) {
    // This also covers calls before start, when no thread exists to run the task.
    if (!thread.joinable()) return f();
    std::packaged_task<decltype(f())()> task(std::move(f));
    auto result = task.get_future();
    asio::post(ioc, std::move(task));
    // An exception thrown by the function comes out here, on the caller's thread. Calling this
    // from the I/O thread itself would wait forever, since that thread could not reach the posted
    // task.
    return result.get();
  }

  asio::awaitable<void> accept_loop() {
    for (;;) {
      auto [ec, tcp_socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
      // Closing the acceptor in stop completes the pending accept with an error, which ends the
      // loop.
      if (ec) co_return;
      // Spawned rather than awaited, so a client slow in its handshake does not hold up the next
      // one.
      asio::co_spawn(ioc, serve(std::move(tcp_socket)), asio::detached);
    }
  }

  asio::awaitable<void> serve(tcp::socket tcp_socket) {
    auto socket = co_await accept_socket(std::move(tcp_socket), tls ? &*tls : nullptr);
    if (!socket) co_return;
    auto session = std::make_shared<Session>(std::move(socket), Services{state, faults, frames, sessions, blobs},
                                             ioc.get_executor());
    // Entered before it runs, so that dropping every connection reaches it too. The local pointer
    // keeps the session alive until it has been removed below.
    sessions.add(session);
    co_await session->run();
    sessions.remove(session.get());
  }

  Options options;
  std::optional<Certificate> cert;
  ServerState state;
  FaultPlan faults;
  BlobStore blobs;
  ServerFrames frames;
  std::optional<asio::ssl::context> tls;
  // Declared after the state, faults, blobs, frames and TLS context. Members are destroyed in
  // reverse order, so coroutines still suspended here are destroyed before those objects, which
  // their sessions refer to.
  asio::io_context ioc;
  tcp::acceptor acceptor{ioc};
  SessionTable sessions{state};
  std::thread thread;
  bool started = false;
  std::uint16_t port = 0;
};

TestServer::TestServer(Options options) {
  // The result is 1 when the library was already initialised, so further servers in the same
  // process pass; only a negative value is a failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
  impl_ = std::make_unique<Impl>(std::move(options));
}

// Destroying a thread that is still joinable would terminate the program.
TestServer::~TestServer() { stop(); }

void TestServer::start() {
  Impl& s = *impl_;
  // The flag stays set after stop, so a stopped server cannot be started again either.
  if (s.started) throw std::logic_error("a test server starts only once");
  s.started = true;
  if (s.cert) {
    s.tls.emplace(asio::ssl::context::tls_server);
    s.tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                       asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
    s.tls->use_certificate(asio::buffer(s.cert->der), asio::ssl::context::asn1);
    s.tls->use_private_key(asio::buffer(s.cert->key_der), asio::ssl::context::asn1);
    // Has to follow set_options, because it may clear the version flags set there.
    apply_offer(*s.tls, s.options.tls_offer);
  }
  // Port 0 lets the system choose a free port, so several servers can run side by side; the chosen
  // number is read back once bound.
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), 0);
  s.acceptor.open(endpoint.protocol());
  s.acceptor.bind(endpoint);
  // From here the system queues incoming connections, so a client may connect as soon as start
  // returns, even if the thread has not yet run.
  s.acceptor.listen();
  s.port = s.acceptor.local_endpoint().port();
  // Spawned before the thread starts, because run returns at once when the context has no work.
  asio::co_spawn(s.ioc, s.accept_loop(), asio::detached);
  s.thread = std::thread([&s] { s.ioc.run(); });
}

void TestServer::stop() {
  Impl& s = *impl_;
  // Makes a second stop, or one without a start, do nothing.
  if (!s.thread.joinable()) return;
  // Done on the I/O thread, where the acceptor and sessions are in use, and waited for, so both
  // steps are complete before the context stops.
  s.on_io([&s] {
    s.acceptor.close();
    s.sessions.drop({});
  });
  s.ioc.stop();
  s.thread.join();
  // Only after the join, when the I/O thread can no longer touch the table.
  s.sessions.clear();
}

// Stays 0 until start has bound the listener, so the URL is meaningful only after that.
std::uint16_t TestServer::port() const { return impl_->port; }

std::string TestServer::url() const {
  return std::string(impl_->cert ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port()) + "/ws";
}

std::string TestServer::address() const { return url() + cert_pin(); }

// Empty without TLS, which leaves the address equal to the plain URL.
std::string TestServer::cert_pin() const { return impl_->cert ? "#sha256=" + impl_->cert->cert_sha256 : ""; }

std::string TestServer::spki_pin() const { return impl_->cert ? "#spki=" + impl_->cert->spki_sha256 : ""; }

std::vector<std::string> TestServer::user_ids() const { return impl_->state.user_ids(); }

std::optional<DeviceInfo> TestServer::device(const std::string& device_id) const {
  return impl_->state.device(device_id);
}

std::vector<DeviceKeys> TestServer::listed_devices(const std::string& user_id) const {
  return impl_->state.listed_devices(user_id);
}

std::vector<Envelope> TestServer::stored_envelopes(const std::string& device_id) const {
  return impl_->state.stored_envelopes(device_id);
}

std::size_t TestServer::received(const std::string& name) const { return impl_->state.received(name); }

std::size_t TestServer::acked_ids() const { return impl_->state.acked_ids(); }

std::vector<std::string> TestServer::protocol_errors() const { return impl_->state.protocol_errors(); }

bool TestServer::wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) const {
  return impl_->state.wait_until(done, timeout);
}

// Registers directly in the state, with no connection or signature check here, then reads the
// stored device back by its new id.
DeviceInfo TestServer::register_device(std::string identity_key, std::string signing_key,
                                       std::vector<SignedKey> one_time_keys, std::optional<SignedKey> fallback_key) {
  const auto identity = impl_->state.register_device(
      Register{std::move(identity_key), std::move(signing_key), std::move(one_time_keys), std::move(fallback_key), {}});
  return *impl_->state.device(identity.device_id);
}

void TestServer::join_next_registration(std::string user_id) { impl_->state.join_next_registration(std::move(user_id)); }

void TestServer::set_listed_keys(const std::string& device_id, std::string identity_key, std::string signing_key) {
  impl_->state.set_listed_keys(device_id, std::move(identity_key), std::move(signing_key));
}

void TestServer::list_device_under(const std::string& user_id, const std::string& device_id) {
  impl_->state.list_device_under(user_id, device_id);
}

void TestServer::bad_signature_on_next_claim(const std::string& device_id) {
  impl_->state.bad_signature_on_next_claim(device_id);
}

void TestServer::drop_connections(const std::string& device_id) {
  // The id can be captured by reference because on_io returns only after the function has run.
  impl_->on_io([&] { impl_->sessions.drop(device_id); });
}

void TestServer::set_silent(bool on) { impl_->faults.set_silent(on); }

void TestServer::set_update_offer(std::optional<UpdateOffer> offer) { impl_->state.set_update_offer(std::move(offer)); }

void TestServer::set_blob_faults(BlobFaults faults) { impl_->faults.set_blob_faults(faults); }

void TestServer::set_restore_faults(RestoreFaults faults) { impl_->faults.set_restore_faults(faults); }

void TestServer::cut_at_send(std::size_t n) { impl_->faults.set_cut_at_send(n); }

std::optional<std::string> TestServer::presence_token(const std::string& device_id) const {
  return impl_->state.presence_token(device_id);
}

std::optional<TokenPresence> TestServer::token_presence(const std::string& token) const {
  // Asks about a list of one token, so at most the first report matters; no report becomes an
  // empty result.
  auto reports = impl_->state.token_presence({token});
  if (reports.empty()) return std::nullopt;
  return reports.front();
}

void TestServer::release_held() {
  impl_->on_io([&] { impl_->sessions.release_held(); });
}

std::optional<std::vector<std::uint8_t>> TestServer::blob(const std::string& blob_id) const {
  return impl_->blobs.bytes(blob_id);
}

std::string TestServer::add_blob(std::vector<std::uint8_t> data) { return impl_->blobs.add(std::move(data)); }

void TestServer::park_box(const std::string& user_id, ParkRecord record) {
  impl_->state.park(user_id, std::move(record));
}

std::optional<ParkRecord> TestServer::parked_box(const std::string& user_id) const {
  return impl_->state.parked(user_id);
}

void TestServer::set_request_fault(const std::string& op, RequestFault fault, const std::string& device) {
  impl_->faults.set_request_fault(op, fault, device);
}

bool TestServer::push_unreadable_frame(const std::string& device_id) {
  // Finding the session and queueing the frame form one step on the I/O thread, so the session
  // cannot be removed between them. The result is false when the device has no connection.
  return impl_->on_io([&] {
    Session* session = impl_->sessions.find(device_id);
    if (session != nullptr) session->push(ServerFrames::unreadable());
    return session != nullptr;
  });
}

void TestServer::set_close_after_registration(bool on) { impl_->faults.set_close_after_registration(on); }

void TestServer::set_deliver_twice(bool on) { impl_->faults.set_deliver_twice(on); }

void TestServer::set_drop_acks(bool on) { impl_->faults.set_drop_acks(on); }

void TestServer::set_uplink_delay(const std::string& device_id, std::chrono::milliseconds delay) {
  impl_->faults.set_uplink_delay(device_id, delay);
}

void TestServer::set_registration_answer(std::optional<std::string> frame) {
  impl_->faults.set_registration_answer(std::move(frame));
}

void TestServer::set_before_ready(std::optional<std::string> frame) { impl_->faults.set_before_ready(std::move(frame)); }

void TestServer::set_ice_servers(std::vector<IceServer> servers) { impl_->state.set_ice_servers(std::move(servers)); }

}  // namespace lumbrio::testserver
