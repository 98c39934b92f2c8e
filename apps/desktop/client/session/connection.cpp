// The connection's frame clock and the single-message reads and writes of the
// handshake.
#include "apps/desktop/client/session/connection.h"

#include <boost/asio/experimental/awaitable_operators.hpp>

namespace lumbrio::client {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

asio::awaitable<Result<Connection>> Connection::open(std::string_view address, std::shared_ptr<net::Clock> clock,
                                                     std::chrono::milliseconds attempt_timeout) {
  net::ConnectOptions options{clock, attempt_timeout};
  auto socket = co_await net::connect_server(address, std::move(options));
  if (!socket) co_return socket.error();
  // The clock is copied into the options and again here, so connecting and idle counting use the
  // same time source.
  Connection conn(std::move(*socket), clock);
  co_return conn;
}

Connection::Connection(std::unique_ptr<net::WebSocket> socket, std::shared_ptr<net::Clock> clock)
    : socket_(std::move(socket)), activity_(std::make_shared<Activity>(Activity{std::move(clock)})) {
  // Opening counts as activity; otherwise the last frame time would be 0.
  activity_->touch();
  // The callback captures the shared Activity and not this, because a Connection is moved after
  // construction, out of open and later into SignedIn, and a captured this would dangle.
  socket_->on_control([activity = activity_] { activity->touch(); });
}

asio::awaitable<Result<std::string>> Connection::read() {
  auto frame = co_await socket_->read();
  // A failed read is no sign of life and leaves the time unchanged.
  if (frame) activity_->touch();
  co_return frame;
}

asio::awaitable<void> Connection::watch_idle(std::chrono::milliseconds limit) {
  activity_->touch();
  while (true) {
    // Recomputed after each sleep, since frames may have arrived meanwhile. With a limit of 15000
    // and a last frame at 1000, it sleeps until 16000; if a frame came at 9000, the new due time
    // is 24000 and it sleeps 8000 more.
    const std::int64_t due = activity_->last_frame_ms + limit.count();
    const std::int64_t now = activity_->clock->steady_ms();
    if (now >= due) {
      // Set before the abort, so a read that fails because of it already finds went_idle true.
      activity_->idle = true;
      socket_->abort();
      co_return;
    }
    co_await activity_->clock->sleep(std::chrono::milliseconds(due - now));
  }
}

asio::awaitable<Result<proto::ServerMsg>> recv_server_msg(Connection& conn, std::chrono::milliseconds frame_limit) {
  auto outcome = co_await (conn.read() || conn.watch_idle(frame_limit));
  // Index 1 means the watcher finished first. The abort can also make the read finish first with a
  // socket error, and the idle flag turns that case into the same timeout text.
  if (outcome.index() == 1 || conn.went_idle()) co_return fail(NO_ANSWER_TEXT);
  auto& frame = std::get<0>(outcome);
  if (!frame) co_return frame.error();
  co_return proto::server_msg::deserialize(*frame);
}

asio::awaitable<Result<>> send_client_msg(Connection& conn, const proto::ClientMsg& msg) {
  co_return co_await conn.socket().write(proto::client_msg::serialize(msg));
}

}  // namespace lumbrio::client
