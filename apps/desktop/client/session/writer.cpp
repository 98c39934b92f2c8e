// Frames and pings run as two loops over one socket (the WebSocket allows one
// write and one ping under way together); whichever ends first ends both.
#include "apps/desktop/client/session/writer.h"

#include <boost/asio/experimental/awaitable_operators.hpp>

namespace lumbrio::client {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

namespace {

asio::awaitable<void> write_frames(net::WebSocket& socket, FrameQueue& queue) {
  while (auto frame = co_await queue.pop()) {
    if (!co_await socket.write(std::move(*frame))) {
      queue.close();
      co_return;
    }
  }
}

asio::awaitable<void> send_pings(net::WebSocket& socket, FrameQueue& queue, net::Clock& clock,
                                 std::chrono::milliseconds interval) {
  std::int64_t next = clock.steady_ms() + interval.count();
  while (true) {
    const std::int64_t wait = next - clock.steady_ms();
    if (wait > 0) co_await clock.sleep(std::chrono::milliseconds(wait));
    if (!co_await socket.ping()) {
      queue.close();
      co_return;
    }
    next += interval.count();
  }
}

}  // namespace

asio::awaitable<void> run_writer(std::shared_ptr<net::WebSocket> socket, std::shared_ptr<FrameQueue> queue,
                                 std::shared_ptr<net::Clock> clock, std::chrono::milliseconds ping_interval) {
  co_await (write_frames(*socket, *queue) || send_pings(*socket, *queue, *clock, ping_interval));
}

}  // namespace lumbrio::client
