// The envelope task.
#include "apps/desktop/client/session/envelope_queue.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/client_log.h"
#include "apps/desktop/client/session/envelope_handler.h"
#include "apps/desktop/client/session/requests.h"
#include "proto/client_msg.h"

namespace lumbrio::client {

namespace asio = boost::asio;

asio::awaitable<void> run_envelope_queue(std::shared_ptr<Client> client, std::shared_ptr<EnvelopeHandler> handler) {
  auto queue = client->envelope_queue;
  while (auto envelope = co_await queue->pop()) {
    if (client->leaving.load()) continue;  // neither handled nor acknowledged
    const std::string id = envelope->id;
    const bool fresh = client->recent_envelope_ids.with([&](RecentIds& seen) { return seen.insert(id); });
    if (fresh) {
      auto outcome = co_await handler->handle_envelope(*client, *envelope);
      if (outcome.error) log().warn("gelen zarf işlenemedi: {}", outcome.error->for_log());
      if (outcome.kind == EnvelopeOutcome::Kind::retry) {
        client->recent_envelope_ids.with([&](RecentIds& seen) { seen.forget(id); });
        continue;
      }
    }
    send_ack(*client, id);
  }
}

void send_ack(Client& client, std::string_view envelope_id) {
  try_queue_frame(client, proto::client_msg::serialize(proto::client_msg::Ack{{std::string(envelope_id)}}));
}

}  // namespace lumbrio::client
