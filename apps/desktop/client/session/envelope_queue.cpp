// The envelope task.
#include "apps/desktop/client/session/envelope_queue.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/client_log.h"
#include "apps/desktop/client/session/envelope_handler.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/store/disk_full.h"
#include "proto/client_msg.h"

#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace lumbrio::client {

namespace asio = boost::asio;

namespace {

// What one envelope left for the batch.
struct Taken {
  std::optional<std::string> ack;  // to acknowledge once the batch is durable
  bool handled = false;            // used up: it comes again should the batch fail
  bool disk_full = false;          // refused for want of room: tried again here
};

asio::awaitable<Taken> take_envelope(Client& client, EnvelopeHandler& handler, const proto::InEnvelope& envelope) {
  std::string id = envelope.id;
  const bool fresh = client.recent_envelope_ids.with([&](RecentIds& seen) { return seen.insert(id); });
  if (!fresh) co_return Taken{std::move(id)};
  auto outcome = co_await handler.handle_envelope(client, envelope);
  if (outcome.error) log().warn("gelen zarf işlenemedi: {}", outcome.error->for_log());
  if (outcome.kind != EnvelopeOutcome::Kind::retry) co_return Taken{std::move(id), true};
  client.recent_envelope_ids.with([&](RecentIds& seen) { seen.forget(id); });
  co_return Taken{std::nullopt, false, outcome.error && store::is_disk_full(*outcome.error)};
}

// The server sends refused envelopes again only on its next connection: while
// the disk is full they are put back here, so they come in as soon as there
// is room.
void hand_back_later(Client& client, std::shared_ptr<EnvelopeQueue> queue, std::vector<proto::InEnvelope> envelopes) {
  if (envelopes.empty()) return;
  log().warn("disk dolu: {} gelen zarf {} ms sonra yeniden denenecek", envelopes.size(), store::DISK_FULL_RETRY.count());
  spawn(client, [](Client& client, std::shared_ptr<EnvelopeQueue> queue,
                   std::vector<proto::InEnvelope> envelopes) -> asio::awaitable<void> {
    co_await client.clock->sleep(store::DISK_FULL_RETRY);
    for (auto& envelope : envelopes) (void)queue->try_push(std::move(envelope));
  }(client, std::move(queue), std::move(envelopes)));
}

// The batch's ids and the envelopes it used up, or put back for a full disk.
struct Batch {
  std::vector<std::string> ids;
  std::vector<proto::InEnvelope> handled;
  std::vector<proto::InEnvelope> refused;
};

asio::awaitable<void> end_batch(Client& client, EnvelopeHandler& handler, const std::shared_ptr<EnvelopeQueue>& queue,
                                Batch& batch) {
  auto ended = co_await handler.end_batch(client, batch.ids);
  if (ended) {
    if (!batch.ids.empty()) send_acks(client, batch.ids);
  } else {
    log().warn("gelen zarflar kaydedilemedi, yeniden gelecekler: {}", ended.error().for_log());
    // Only what this batch used up: the ids it skipped as known stay known.
    client.recent_envelope_ids.with([&](RecentIds& seen) {
      for (const auto& envelope : batch.handled) seen.forget(envelope.id);
    });
    if (store::is_disk_full(ended.error()))
      batch.refused.insert(batch.refused.end(), std::make_move_iterator(batch.handled.begin()),
                           std::make_move_iterator(batch.handled.end()));
  }
  hand_back_later(client, queue, std::exchange(batch.refused, {}));
  batch.ids.clear();
  batch.handled.clear();
}

}  // namespace

asio::awaitable<void> run_envelope_queue(std::shared_ptr<Client> client, std::shared_ptr<EnvelopeHandler> handler) {
  auto queue = client->envelope_queue;
  Batch batch;
  bool pending = false;  // envelopes handled since the last end of a batch
  while (true) {
    // With a batch open, the receive loop wakes the wait once it waits for
    // the peer or reads a frame other than an envelope: the batch ends
    // unless an envelope came meanwhile.
    std::optional<proto::InEnvelope> envelope;
    if (pending) envelope = co_await queue->pop_unless_woken();
    else envelope = co_await queue->pop();
    if (!envelope) {
      if (!pending || !queue->woken() || queue->closed()) break;
      if (queue->size() == 0) {
        co_await end_batch(*client, *handler, queue, batch);
        pending = false;
      }
      continue;
    }
    if (client->leaving.load()) {
      // A logout under way packs what the open batch holds, so that batch ends
      // first; this envelope waits for the logout's outcome.
      if (pending) co_await end_batch(*client, *handler, queue, batch);
      pending = false;
      auto outcome_known = co_await client->leave_lock.lock();
    }
    if (!client->leaving.load()) {  // else the account is parked: neither handled nor acknowledged
      pending = true;
      auto taken = co_await take_envelope(*client, *handler, *envelope);
      if (taken.ack) batch.ids.push_back(std::move(*taken.ack));
      if (taken.handled) batch.handled.push_back(std::move(*envelope));
      if (taken.disk_full) batch.refused.push_back(std::move(*envelope));
    }
    if (pending && (batch.ids.size() >= ACK_BATCH_MAX || !envelopes_follow(*client))) {
      co_await end_batch(*client, *handler, queue, batch);
      pending = false;
    }
  }
  // Closed with a batch open: what it kept is still made durable.
  if (pending) co_await end_batch(*client, *handler, queue, batch);
}

bool envelopes_follow(Client& client) {
  if (client.envelope_queue->size() > 0) return true;
  return client.live_socket.with([](std::shared_ptr<net::WebSocket>& socket) { return socket && !socket->read_waits(); });
}

void send_acks(Client& client, std::span<const std::string> envelope_ids) {
  proto::client_msg::Ack ack{{envelope_ids.begin(), envelope_ids.end()}};
  try_queue_frame(client, proto::client_msg::serialize(ack));
}

void send_ack(Client& client, std::string_view envelope_id) {
  const std::string id(envelope_id);
  send_acks(client, std::span<const std::string>(&id, 1));
}

}  // namespace lumbrio::client
