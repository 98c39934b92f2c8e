// What the page reports of the user: whether they are at the machine now,
// and that presence is to be published anew. Activity is sent to the server
// only online and only while the settings share presence (unreadable
// settings count as sharing off); it is kept either way.
#pragma once

#include "apps/desktop/client/presence/presence.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

namespace lumbrio::client::presence {

boost::asio::awaitable<Result<void>> set_user_active(Presence& presence, bool active);

// Publishes presence again and makes the profile due for everyone.
boost::asio::awaitable<Result<void>> apply_presence(Presence& presence);

}  // namespace lumbrio::client::presence
