// The active account's settings record: read it, and store a whole new one.
#pragma once

#include "apps/desktop/main/bridge/answer.h"
#include "apps/desktop/main/bridge/call.h"

#include <boost/asio/awaitable.hpp>

namespace lumbrio::bridge {

// The stored record written out, or the default record when none is stored.
boost::asio::awaitable<Answer> get_settings(Call& call);

// Stores the decoded record; a change of the `presence`, `photo` or `about`
// rule starts the privacy-change work once the answer is out.
boost::asio::awaitable<Answer> set_settings(Call& call);

}  // namespace lumbrio::bridge
