// Presence is asked for at once, beside the rest: contacts' dots must not wait
// for an outbox that may take long. The other steps are awaited each to its
// end before the next; a failing step does not stop the later ones.
#include "apps/desktop/client/session/on_connected.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/client_hooks.h"
#include "apps/desktop/client/session/client_log.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/kv.h"

namespace lumbrio::client {

namespace asio = boost::asio;

namespace {

asio::awaitable<void> unpark_if_pending(Client& client) {
  auto pending = co_await net::run_blocking(
      client.blocking, [&] { return store::kv_get_bool(*client.store, store::kv_keys::UNPARK_PENDING); });
  if (!pending || *pending != true) co_return;  // absent, false or unreadable
  proto::Request unpark = proto::request::Unpark{};
  auto answer = co_await request(client, std::move(unpark));
  if (!answer) {
    log().warn("hesap kutusu silinemedi: {}", answer.error().for_log());
    co_return;
  }
  (void)co_await net::run_blocking(
      client.blocking, [&] { return store::kv_set_bool(*client.store, store::kv_keys::UNPARK_PENDING, false); });
}

asio::awaitable<void> finish_pending_sends(Client& client) {
  auto ids = co_await net::run_blocking(client.blocking,
                                        [&] { return store::kv_get_pending_uploads(*client.store); });
  if (!ids || !*ids) co_return;
  for (auto& id : **ids) co_await client.hooks->finish_send(client, std::move(id));
}

asio::awaitable<void> publish_presence(std::shared_ptr<Client> client) {
  if (auto presence = co_await client->hooks->send_presence(*client); !presence)
    log().warn("çevrimiçi durumu ayarlanamadı: {}", presence.error().for_log());
}

}  // namespace

asio::awaitable<void> on_connected(std::shared_ptr<Client> client, std::uint32_t remaining) {
  spawn(*client, publish_presence(client));
  co_await unpark_if_pending(*client);
  co_await client->hooks->top_up_keys(*client, remaining);
  co_await client->hooks->flush_outbox(*client);
  co_await finish_pending_sends(*client);
}

}  // namespace lumbrio::client
