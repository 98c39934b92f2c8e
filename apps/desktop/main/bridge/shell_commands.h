// The commands of the desktop shell itself: the app lock flag, opening a
// web link, autostart, and keeping the main window out of screen capture.
#pragma once

#include "apps/desktop/main/bridge/answer.h"
#include "apps/desktop/main/bridge/call.h"

#include <boost/asio/awaitable.hpp>

namespace lumbrio::bridge {

boost::asio::awaitable<Answer> set_locked(Call& call);
boost::asio::awaitable<Answer> open_link(Call& call);
boost::asio::awaitable<Answer> get_autostart(Call& call);
boost::asio::awaitable<Answer> set_autostart(Call& call);
boost::asio::awaitable<Answer> set_capture_protection(Call& call);

}  // namespace lumbrio::bridge
