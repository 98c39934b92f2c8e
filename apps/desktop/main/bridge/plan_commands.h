// Link previews and the call log as commands.
#pragma once

#include "apps/desktop/main/bridge/answer.h"
#include "apps/desktop/main/bridge/call.h"

#include <boost/asio/awaitable.hpp>

namespace lumbrio::bridge {

// A task: the page is fetched on the previews' own pool, in the interface
// language at the start of the call.
boost::asio::awaitable<Answer> link_preview(Call& call);
// Records a finished call and its "call" message; answers the message's view.
boost::asio::awaitable<Answer> log_call(Call& call);
// The kept call log, newest first.
boost::asio::awaitable<Answer> call_history(Call& call);

}  // namespace lumbrio::bridge
