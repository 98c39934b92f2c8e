// Making, changing and leaving groups, turning down join requests, and the
// disappearing-message timer of any conversation.
#pragma once

#include "apps/desktop/main/bridge/answer.h"
#include "apps/desktop/main/bridge/call.h"

#include <boost/asio/awaitable.hpp>

namespace lumbrio::bridge {

// Each answers the conversation's contact view; leave_group answers null.
boost::asio::awaitable<Answer> create_group(Call& call);
boost::asio::awaitable<Answer> update_group(Call& call);
// With `delete`, the conversation's messages go too, also for a group left before.
boost::asio::awaitable<Answer> leave_group(Call& call);
boost::asio::awaitable<Answer> set_disappear(Call& call);
boost::asio::awaitable<Answer> deny_join(Call& call);

}  // namespace lumbrio::bridge
