// The two ends of the account box: logout, which parks the active account
// on the server, and login, which fetches one into the active profile. Both
// restart the program once they have answered.
#pragma once

#include "apps/desktop/main/bridge/answer.h"
#include "apps/desktop/main/bridge/call.h"

#include <boost/asio/awaitable.hpp>

namespace lumbrio::bridge {

boost::asio::awaitable<Answer> logout(Call& call);
boost::asio::awaitable<Answer> login_account(Call& call);

}  // namespace lumbrio::bridge
