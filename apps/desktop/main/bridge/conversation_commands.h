// The chat list, opening a conversation, its history pages, its calendar and
// the searches.
#pragma once

#include "apps/desktop/main/bridge/answer.h"
#include "apps/desktop/main/bridge/call.h"

#include <boost/asio/awaitable.hpp>

namespace lumbrio::bridge {

// Every stored conversation, newest first (stable: equal times keep the
// store's order); rows that do not open are left out and logged.
boost::asio::awaitable<Answer> conversations(Call& call);
// Creates or updates the peer's record, takes the given user name and counts
// the peer as a contact; answers its view.
boost::asio::awaitable<Answer> open_conversation(Call& call);
// One page of history, oldest first; rows that do not open are left out and logged.
boost::asio::awaitable<Answer> messages(Call& call);
boost::asio::awaitable<Answer> message_days(Call& call);
// [id, count] of the first message at or after a time, or null.
boost::asio::awaitable<Answer> first_message_at(Call& call);
boost::asio::awaitable<Answer> search_messages(Call& call);
// A task: the scan runs on the blocking pool.
boost::asio::awaitable<Answer> search_all(Call& call);

}  // namespace lumbrio::bridge
