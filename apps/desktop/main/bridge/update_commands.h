// The self-update as the front end reaches it: the status, a check by hand,
// an installation at once, and the in-call flag that holds the automatic
// installation back.
#pragma once

#include "apps/desktop/main/bridge/answer.h"
#include "apps/desktop/main/bridge/call.h"

#include <boost/asio/awaitable.hpp>

namespace lumbrio::bridge {

// The update status.
boost::asio::awaitable<Answer> update_state(Call& call);

// A check through the active account's connection, download included; the
// status afterwards, or the check's error text.
boost::asio::awaitable<Answer> check_update(Call& call);

// Installs the ready update in the foreground; null, and the program ends
// 300 ms later, or the installation's error text.
boost::asio::awaitable<Answer> install_update(Call& call);

// Argument `on`: whether a call is going on.
boost::asio::awaitable<Answer> set_in_call(Call& call);

}  // namespace lumbrio::bridge
