// The chat list and opening a conversation with someone.
#pragma once

#include "apps/desktop/store/contact.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <vector>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::people {

// Every stored conversation, the latest first (ties keep their stored
// order); a record that does not open is skipped and logged.
boost::asio::awaitable<Result<std::vector<store::Contact>>> conversation_list(Client& client);

// The conversation with `user_id`, made and stored on first use, under the
// contact lock so a profile saved meanwhile is not written over. Opening it
// trusts the person (the privacy rules read it) and takes the user name the
// page found them by. The user's own id opens "Kayıtlı Mesajlar", which is
// no contact: no user name, no trust. "kayıt yok" unregistered.
boost::asio::awaitable<Result<store::Contact>> open_conversation(Client& client, std::string user_id,
                                                                 std::optional<std::string> username);

}  // namespace lumbrio::client::people
