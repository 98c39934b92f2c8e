// The tail every message kind shares: the record built on the blocking pool
// (none when the payload is ignored), then the one storing path.
#pragma once

#include "apps/desktop/client/incoming/new_message.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/blocking.h"

#include <string>

namespace lumbrio::client::incoming {

// `build`: () -> Result<std::optional<store::ChatMessage>>, blocking.
template <class Build>
boost::asio::awaitable<Result<>> store_built_message(Incoming& incoming, std::string sender, Build build) {
  Client& client = incoming.client();
  auto built = co_await net::run_blocking(client.blocking, std::move(build));
  if (!built) co_return built.error();
  if (!*built) co_return Result<>();
  auto stored = co_await on_incoming_message(incoming, std::move(**built), std::move(sender));
  if (!stored) co_return stored.error();
  co_return Result<>();
}

}  // namespace lumbrio::client::incoming
