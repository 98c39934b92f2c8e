// The envelope task.
#include "apps/desktop/client/session/envelope_queue.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/client_log.h"
#include "apps/desktop/client/session/envelope_handler.h"
#include "apps/desktop/client/session/requests.h"
#include "proto/client_msg.h"

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <optional>
#include <vector>

namespace lumbrio::client {

namespace asio = boost::asio;

namespace {

// The id to acknowledge once the batch is durable; none when the envelope
// must come again.
asio::awaitable<std::optional<std::string>> take_envelope(Client& client, EnvelopeHandler& handler,
                                                          const proto::InEnvelope& envelope) {
  std::string id = envelope.id;
  const bool fresh = client.recent_envelope_ids.with([&](RecentIds& seen) { return seen.insert(id); });
  if (!fresh) co_return id;
  auto outcome = co_await handler.handle_envelope(client, envelope);
  if (outcome.error) log().warn("gelen zarf işlenemedi: {}", outcome.error->for_log());
  if (outcome.kind != EnvelopeOutcome::Kind::retry) co_return id;
  client.recent_envelope_ids.with([&](RecentIds& seen) { seen.forget(id); });
  co_return std::nullopt;
}

// Whether the batch goes on. Frames already read, or waiting in the socket,
// reach the queue on the receive loop's next turn of the strand: one turn
// lets them in, so that a stream of envelopes handled faster than they are
// read still forms whole batches instead of one commit and one frame each.
asio::awaitable<bool> more_coming(const EnvelopeQueue& queue) {
  if (queue.size() > 0) co_return true;
  co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
  co_return queue.size() > 0;
}

asio::awaitable<void> end_batch(Client& client, EnvelopeHandler& handler, std::vector<std::string>& ids) {
  auto ended = co_await handler.end_batch(client, ids);
  if (ended) {
    if (!ids.empty()) send_acks(client, ids);
  } else {
    log().warn("gelen zarflar kaydedilemedi, yeniden gelecekler: {}", ended.error().for_log());
    client.recent_envelope_ids.with([&](RecentIds& seen) {
      for (const auto& id : ids) seen.forget(id);
    });
  }
  ids.clear();
}

}  // namespace

asio::awaitable<void> run_envelope_queue(std::shared_ptr<Client> client, std::shared_ptr<EnvelopeHandler> handler) {
  auto queue = client->envelope_queue;
  std::vector<std::string> batch;
  bool pending = false;  // envelopes handled since the last end of a batch
  while (auto envelope = co_await queue->pop()) {
    if (client->leaving.load()) {
      // A logout under way packs what the open batch holds, so that batch ends
      // first; this envelope waits for the logout's outcome.
      if (pending) co_await end_batch(*client, *handler, batch);
      pending = false;
      auto outcome_known = co_await client->leave_lock.lock();
    }
    if (!client->leaving.load()) {  // else the account is parked: neither handled nor acknowledged
      pending = true;
      if (auto id = co_await take_envelope(*client, *handler, *envelope)) batch.push_back(std::move(*id));
    }
    if (pending && (batch.size() >= ACK_BATCH_MAX || !co_await more_coming(*queue))) {
      co_await end_batch(*client, *handler, batch);
      pending = false;
    }
  }
  // Closed with a batch open: what it kept is still made durable.
  if (pending) co_await end_batch(*client, *handler, batch);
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
