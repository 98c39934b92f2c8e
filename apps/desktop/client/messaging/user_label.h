// How texts name a user: "Sen" / "You" for the user, else the name of the
// user's conversation, else the bare id.
#pragma once

#include <string>
#include <string_view>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::messaging {

// In the language chosen now. Blocking (reads the contact); a store error
// only leaves the bare id.
std::string user_label(Client& client, std::string_view user_id);

}  // namespace lumbrio::client::messaging
