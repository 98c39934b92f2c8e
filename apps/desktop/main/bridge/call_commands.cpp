// The dispatcher reads the `signal` argument by the rules of a peer's call
// payload, so a signal the page may send is one a peer accepts.
#include "apps/desktop/main/bridge/call_commands.h"

#include "apps/desktop/client/calls/calls_state.h"
#include "apps/desktop/client/calls/ice_servers.h"
#include "apps/desktop/client/calls/send_to_peer.h"
#include "apps/desktop/main/bridge/arguments.h"

#include <optional>
#include <string>
#include <utility>

namespace lumbrio::bridge {

namespace asio = boost::asio;
namespace calls = client::calls;

// Carries call signals to a peer's or the user's own devices, and answers the page with relay
// servers and parked calls. The sends and the server lookup are awaited, and their failures become
// error answers. Taking parked calls awaits nothing and has no error path, so it runs straight
// through on the calling thread.
asio::awaitable<Answer> relay_call_signal(Call& call) {
  auto to_device = call.args.optional<std::string>(1);
  auto reached = co_await calls::send_to_peer(*call.account->people, call.args.get<std::string>(0),
                                              std::move(to_device), call.args.get<std::string>(2),
                                              call.args.get<proto::CallSignal>(3));
  if (!reached) co_return error_of(reached);
  // The count is written as a bare JSON number, so two devices reached answer `2`, without quotes.
  co_return Answer::json(std::to_string(*reached));
}

asio::awaitable<Answer> call_sync_own(Call& call) {
  auto sent = co_await calls::call_sync_own(*call.account->devices, call.args.get<std::string>(0),
                                            call.args.get<proto::CallSignal>(1));
  if (!sent) co_return error_of(sent);
  co_return Answer::null();
}

asio::awaitable<Answer> ice_servers(Call& call) {
  auto servers = co_await calls::ice_servers(*call.client);
  if (!servers) co_return error_of(servers);
  co_return Answer::json(calls::ice_servers_json(*servers));
}

asio::awaitable<Answer> take_parked_calls(Call& call) {
  std::string list = "[";
  for (const auto& parked : calls::take_parked_calls(*call.account->calls, *call.client)) {
    // A length above 1 means an entry already follows the bracket. Two calls a and b grow the text
    // from `[` to `[a`, then `[a,b`; with none parked the result is `[]`.
    if (list.size() > 1) list += ',';
    list += calls::call_event_json(parked.event, parked.received_at);
  }
  list += ']';
  co_return Answer::json(std::move(list));
}

}  // namespace lumbrio::bridge
