// The user has read a conversation: its unread state is cleared and the
// authors get read receipts (in a one-to-one chat only while the user's
// setting allows them; in groups always).
#pragma once

#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace lumbrio::client::messaging {

class Messaging;

// Takes the client's contact lock for the store work; the receipts go out as
// tasks of their own. The error is a store error; once the cleared state is
// saved, nothing fails.
boost::asio::awaitable<Result<void>> mark_read(Messaging& messaging, std::string conv);

}  // namespace lumbrio::client::messaging
