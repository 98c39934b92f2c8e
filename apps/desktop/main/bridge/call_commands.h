// Call signals relayed end to end, the relays a call may use, and the calls
// that rang while the account was in the background.
#pragma once

#include "apps/desktop/main/bridge/answer.h"
#include "apps/desktop/main/bridge/call.h"

#include <boost/asio/awaitable.hpp>

namespace lumbrio::bridge {

// Tasks. `call_signal` answers how many of the peer's devices were reached.
boost::asio::awaitable<Answer> relay_call_signal(Call& call);
boost::asio::awaitable<Answer> call_sync_own(Call& call);
boost::asio::awaitable<Answer> ice_servers(Call& call);

// Those still young enough, oldest first; a second take answers [].
boost::asio::awaitable<Answer> take_parked_calls(Call& call);

}  // namespace lumbrio::bridge
