// The pending entry is made before the frame is queued, so no answer can come
// before its entry exists; the connection task clears the writer slot before
// it drains the entries at a loss.
#include "apps/desktop/client/session/requests.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/connection.h"

#include <boost/asio/experimental/awaitable_operators.hpp>

namespace lumbrio::client {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

namespace {

std::shared_ptr<FrameQueue> live_queue(const Client& client) {
  return client.writer_slot.with([](const std::shared_ptr<FrameQueue>& q) { return q; });
}

std::shared_ptr<RequestSlot> take_pending(Client& client, std::uint64_t id) {
  return client.pending_requests.with([&](auto& pending) {
    std::shared_ptr<RequestSlot> slot;
    if (auto it = pending.find(id); it != pending.end()) {
      slot = std::move(it->second);
      pending.erase(it);
    }
    return slot;
  });
}

}  // namespace

asio::awaitable<Result<proto::Response>> request(Client& client, proto::Request req) {
  auto queue = live_queue(client);
  if (!queue) co_return fail(OFFLINE_TEXT);
  const std::uint64_t id = client.next_request_id.fetch_add(1);
  auto slot = std::make_shared<RequestSlot>(1);
  client.pending_requests.with([&](auto& pending) { pending.insert_or_assign(id, slot); });

  std::string frame = proto::client_msg::serialize(proto::client_msg::Req{id, std::move(req)});
  if (!co_await queue->push(std::move(frame))) {
    take_pending(client, id);
    co_return fail(OFFLINE_TEXT);
  }
  queue.reset();

  auto outcome = co_await (slot->pop() || client.clock->sleep(client.timings.request));
  if (outcome.index() == 0) {
    if (auto& result = std::get<0>(outcome)) co_return std::move(*result);
  }
  take_pending(client, id);
  co_return fail(NO_ANSWER_TEXT);
}

bool is_online(const Client& client) { return live_queue(client) != nullptr; }

bool try_queue_frame(const Client& client, std::string frame) {
  auto queue = live_queue(client);
  return queue && queue->try_push(std::move(frame));
}

void complete_request(Client& client, proto::server_msg::Res res) {
  // Under the lock, so a request cannot time out between finding and completing.
  client.pending_requests.with([&](auto& pending) {
    auto it = pending.find(res.id);
    if (it == pending.end()) return;  // timed out already: dropped
    auto slot = std::move(it->second);
    pending.erase(it);
    if (res.ok) slot->try_push(std::move(*res.ok));
    else if (res.err) slot->try_push(fail(std::move(*res.err)));
    else slot->try_push(fail(EMPTY_ANSWER_TEXT));
  });
}

void fail_pending_requests(Client& client, std::string_view text) {
  auto drained = client.pending_requests.with([](auto& pending) { return std::exchange(pending, {}); });
  for (auto& [id, slot] : drained) slot->try_push(fail(std::string(text)));
}

}  // namespace lumbrio::client
