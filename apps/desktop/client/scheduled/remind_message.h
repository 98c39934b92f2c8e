// A reminder of a stored message: its body, else its file's name, marked a
// call where the message plans one.
#pragma once

#include "apps/desktop/client/scheduled/schedules.h"
#include "apps/desktop/store/messages.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <string>

namespace lumbrio::client::scheduled {

Reminder reminder_of(const store::ChatMessage& message, std::int64_t at);

// "mesaj yok" for an unknown id; else as add_reminder.
boost::asio::awaitable<Result<void>> remind_message(Schedules& schedules, std::string id, std::int64_t at);

}  // namespace lumbrio::client::scheduled
