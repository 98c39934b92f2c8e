// The commands that list, switch, add and discard local accounts, over the
// accounts state. Their work touches stores and files, so it runs on the
// blocking pool while the serial lane waits.
#pragma once

#include "apps/desktop/main/bridge/answer.h"
#include "apps/desktop/main/bridge/call.h"

#include <boost/asio/awaitable.hpp>

namespace lumbrio::bridge {

boost::asio::awaitable<Answer> accounts_list(Call& call);
boost::asio::awaitable<Answer> account_switch(Call& call);
boost::asio::awaitable<Answer> account_add(Call& call);
boost::asio::awaitable<Answer> account_discard(Call& call);

}  // namespace lumbrio::bridge
