// Sending a scheduled message before its time. The record leaves the list
// only with its stored message, in one transaction: a send that is refused
// keeps it scheduled and answers the refusal. The message reaches the page
// as a "message" event, as a send at its time does.
#pragma once

#include "apps/desktop/client/messaging/messaging.h"
#include "apps/desktop/client/scheduled/schedules.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace lumbrio::client::scheduled {

// The stored message; "zamanlanmış mesaj bulunamadı" for an id not listed.
boost::asio::awaitable<Result<store::ChatMessage>> send_now(Schedules& schedules, messaging::Messaging& messaging,
                                                            std::string id);

}  // namespace lumbrio::client::scheduled
