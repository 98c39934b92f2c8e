// The pending entry is made before the frame is queued, so no answer can come
// before its entry exists; the connection task clears the writer slot before
// it drains the entries at a loss. A request waits on its slot alone: one task
// per client fails the entries whose deadline has passed, so a request arms
// no timer of its own and its answer resumes it directly.
#include "apps/desktop/client/session/requests.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/connection.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace lumbrio::client {

namespace asio = boost::asio;

namespace {

std::shared_ptr<FrameQueue> live_queue(const Client& client) {
  return client.writer_slot.with([](const std::shared_ptr<FrameQueue>& q) { return q; });
}

std::shared_ptr<RequestSlot> take_pending(Client& client, std::uint64_t id) {
  return client.pending_requests.with([&](PendingRequests& pending) {
    std::shared_ptr<RequestSlot> slot;
    if (auto it = pending.waiting.find(id); it != pending.waiting.end()) {
      slot = std::move(it->second.slot);
      pending.waiting.erase(it);
    }
    return slot;
  });
}

// Sleeps until the earliest deadline, fails what is due, and ends once nothing
// waits. Every request waits the same time, so a later request never has an
// earlier deadline than the one slept for.
asio::awaitable<void> watch_deadlines(std::shared_ptr<Client> client) {
  while (true) {
    const std::int64_t now = client->clock->steady_ms();
    std::vector<std::shared_ptr<RequestSlot>> due;
    std::optional<std::int64_t> next;
    client->pending_requests.with([&](PendingRequests& pending) {
      for (auto it = pending.waiting.begin(); it != pending.waiting.end();) {
        if (it->second.deadline_ms <= now) {
          due.push_back(std::move(it->second.slot));
          it = pending.waiting.erase(it);
          continue;
        }
        next = std::min(next.value_or(it->second.deadline_ms), it->second.deadline_ms);
        ++it;
      }
      if (!next) pending.watched = false;
    });
    for (auto& slot : due) slot->try_push(fail(NO_ANSWER_TEXT));
    if (!next) co_return;
    co_await client->clock->sleep(std::chrono::milliseconds(*next - now));
  }
}

}  // namespace

asio::awaitable<Result<proto::Response>> request(Client& client, proto::Request req) {
  auto queue = live_queue(client);
  if (!queue) co_return fail(OFFLINE_TEXT);
  const std::uint64_t id = client.next_request_id.fetch_add(1);
  auto slot = std::make_shared<RequestSlot>(1, RequestSlot::Resume::at_once);
  const std::int64_t deadline = client.clock->steady_ms() + client.timings.request.count();
  const bool unwatched = client.pending_requests.with([&](PendingRequests& pending) {
    pending.waiting.insert_or_assign(id, PendingRequest{slot, deadline});
    return !std::exchange(pending.watched, true);
  });
  if (unwatched) spawn(client, watch_deadlines(client.shared_from_this()));

  std::string frame = proto::client_msg::serialize(proto::client_msg::Req{id, std::move(req)});
  if (!co_await queue->push(std::move(frame))) {
    take_pending(client, id);
    co_return fail(OFFLINE_TEXT);
  }
  queue.reset();

  if (auto answer = co_await slot->pop()) co_return std::move(*answer);
  take_pending(client, id);  // the wait was cancelled
  co_return fail(NO_ANSWER_TEXT);
}

bool is_online(const Client& client) { return live_queue(client) != nullptr; }

bool try_queue_frame(const Client& client, std::string frame) {
  auto queue = live_queue(client);
  return queue && queue->try_push(std::move(frame));
}

void complete_request(Client& client, proto::server_msg::Res res) {
  // Taken out under the lock, so a request cannot also time out; completed
  // outside it, since the request may resume right inside try_push.
  auto slot = take_pending(client, res.id);
  if (!slot) return;  // timed out already: dropped
  if (res.ok) slot->try_push(std::move(*res.ok));
  else if (res.err) slot->try_push(fail(std::move(*res.err)));
  else slot->try_push(fail(EMPTY_ANSWER_TEXT));
}

void fail_pending_requests(Client& client, std::string_view text) {
  auto drained = client.pending_requests.with(
      [](PendingRequests& pending) { return std::exchange(pending.waiting, {}); });
  for (auto& [id, entry] : drained) entry.slot->try_push(fail(std::string(text)));
}

}  // namespace lumbrio::client
