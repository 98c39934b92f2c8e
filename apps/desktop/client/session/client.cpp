// Building a Client from what the open loaded, and starting its tasks.
#include "apps/desktop/client/session/client.h"

#include "apps/desktop/client/session/client_hooks.h"
#include "apps/desktop/client/session/conn_status.h"

#include <boost/asio/co_spawn.hpp>

#include <algorithm>
#include <exception>

namespace lumbrio::client {

namespace asio = boost::asio;

namespace {

class NoEvents final : public EventSink {
 public:
  void emit(std::string_view, std::optional<std::string_view>) override {}
};

}  // namespace

Client::Client(ClientEnv env, Parts parts)
    : strand(asio::make_strand(env.runtime)),
      blocking(env.blocking),
      clock(std::move(env.clock)),
      random(*env.random),
      timings(env.timings),
      hooks(env.hooks ? std::move(env.hooks) : std::make_shared<ClientHooks>()),
      app_handle(env.app_handle ? std::move(env.app_handle) : std::make_shared<NoEvents>()),
      profile_dir(std::move(parts.profile_dir)),
      profile(std::move(parts.profile)),
      envelope_queue(std::make_shared<EnvelopeQueue>()),
      store(std::move(parts.store)),
      e2ee(std::move(parts.e2ee)),
      me(std::move(parts.me)),
      conn_status(conn_status::OFFLINE) {}

std::optional<Me> current_me(const Client& client) {
  return client.me.with([](const std::optional<Me>& me) { return me; });
}

std::int64_t now_ms(const Client& client) { return std::max<std::int64_t>(0, client.clock->now_ms()); }

void spawn(Client& client, asio::awaitable<void> task) {
  asio::co_spawn(client.strand, std::move(task), [](std::exception_ptr error) {
    if (error) std::rethrow_exception(error);
  });
}

}  // namespace lumbrio::client
