// The commands of the second window and of the main window's focus: each
// clamps a page's numbers and hands the request to the shell, which does the
// window's part (call_window.h holds its rules).
#pragma once

#include "apps/desktop/main/bridge/answer.h"
#include "apps/desktop/main/bridge/call.h"

#include <boost/asio/awaitable.hpp>

namespace lumbrio::bridge {

boost::asio::awaitable<Answer> call_window_open(Call& call);
boost::asio::awaitable<Answer> call_window_top(Call& call);
boost::asio::awaitable<Answer> call_window_compact(Call& call);
boost::asio::awaitable<Answer> call_window_focus(Call& call);
boost::asio::awaitable<Answer> main_window_focus(Call& call);
boost::asio::awaitable<Answer> camera_window_open(Call& call);
boost::asio::awaitable<Answer> camera_window_move(Call& call);
boost::asio::awaitable<Answer> camera_window_close(Call& call);
boost::asio::awaitable<Answer> camera_window_drag(Call& call);

}  // namespace lumbrio::bridge
