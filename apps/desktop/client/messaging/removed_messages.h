// What follows messages leaving a conversation without a word to anyone
// (expiry, a received sticker that cannot be drawn): the chat list forgets
// them and the front end is told.
#pragma once

#include <string>
#include <vector>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::messaging {

// The conversation's unread marks and chat-list line after `ids` went.
// Blocking; under the contact lock.
void forget_removed(Client& client, const std::string& conv, const std::vector<std::string>& ids);

// "msgremoved" {conv, ids}.
void emit_removed(Client& client, const std::string& conv, const std::vector<std::string>& ids);

}  // namespace lumbrio::client::messaging
