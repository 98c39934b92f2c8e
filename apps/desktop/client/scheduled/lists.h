// The two lists as the page reads them and the user's cancels. A list that
// cannot be read lists as empty; a cancel of an unknown id is no error.
#pragma once

#include "apps/desktop/client/scheduled/schedules.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <vector>

namespace lumbrio::client::scheduled {

// Every scheduled message, or (with `conv`) those of one conversation.
boost::asio::awaitable<std::vector<Scheduled>> scheduled_list(Schedules& schedules, std::optional<std::string> conv);
boost::asio::awaitable<std::vector<Reminder>> reminders_list(Schedules& schedules);

// Drop every entry with the id and save the list.
boost::asio::awaitable<Result<void>> cancel_scheduled(Schedules& schedules, std::string id);
boost::asio::awaitable<Result<void>> cancel_reminder(Schedules& schedules, std::string id);

}  // namespace lumbrio::client::scheduled
