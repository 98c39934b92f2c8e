// What the user keeps about a conversation partner: the conversation's flags
// and nickname, the compared mark, and the safety number to compare.
#pragma once

#include "apps/desktop/main/bridge/answer.h"
#include "apps/desktop/main/bridge/call.h"

#include <boost/asio/awaitable.hpp>

namespace lumbrio::bridge {

// Answers the contact view; a block or unblock starts its presence work after the answer.
boost::asio::awaitable<Answer> set_contact(Call& call);
boost::asio::awaitable<Answer> set_verified(Call& call);
// A task: both users' device lists come from the server.
boost::asio::awaitable<Answer> safety_number(Call& call);

}  // namespace lumbrio::bridge
