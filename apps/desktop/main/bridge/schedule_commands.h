// Scheduled messages and reminders: both lists stay on this computer until
// housekeeping sends or fires their entries; these make, list, cancel and
// send them early.
#pragma once

#include "apps/desktop/main/bridge/answer.h"
#include "apps/desktop/main/bridge/call.h"

#include <boost/asio/awaitable.hpp>

namespace lumbrio::bridge {

boost::asio::awaitable<Answer> schedule_message(Call& call);
// A list that cannot be read is answered as empty.
boost::asio::awaitable<Answer> scheduled_list(Call& call);
boost::asio::awaitable<Answer> scheduled_cancel(Call& call);
// The entry leaves the list before it is sent, so a failed send drops it too.
boost::asio::awaitable<Answer> scheduled_send_now(Call& call);
boost::asio::awaitable<Answer> remind(Call& call);
// A list that cannot be read is answered as empty.
boost::asio::awaitable<Answer> reminders_list(Call& call);
boost::asio::awaitable<Answer> reminder_cancel(Call& call);

}  // namespace lumbrio::bridge
