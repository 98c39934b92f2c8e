/*
 * Requests the account's relay servers, passing a failed request's error on and otherwise moving
 * the list out of the answer, and separately turns such a list into JSON text.
 */
#include "apps/desktop/client/calls/ice_servers.h"

#include "apps/desktop/client/session/requests.h"
#include "proto/keys_json.h"

namespace lumbrio::client::calls {

boost::asio::awaitable<Result<std::vector<proto::IceServer>>> ice_servers(Client& client) {
  proto::Request req = proto::request::IceServers{};
  auto answer = co_await request_as<proto::response::IceServers>(client, std::move(req));
  if (!answer) co_return answer.error();
  co_return std::move(answer->servers);
}

std::string ice_servers_json(const std::vector<proto::IceServer>& servers) { return proto::json::to_json(servers); }

}  // namespace lumbrio::client::calls
