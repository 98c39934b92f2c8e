// Steps every command that stores an own file-like message shares (an
// attachment, a sticker, a shared pack): its expiry from the conversation's
// timer and its line in the chat list. Both are blocking (store work).
#pragma once

#include "apps/desktop/store/chat_message.h"
#include "apps/desktop/store/contact.h"
#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::messaging {

// `ts` plus the conversation's disappearing timer; none when it has none or
// its record cannot be read.
std::optional<std::int64_t> expiry_from_timer(Client& client, std::string_view conv, std::int64_t ts);

// Saves the conversation's chat-list line for the stored message (its media
// preview in the language chosen now) and gives the record to announce. The
// caller holds the contact lock.
Result<store::Contact> record_own_preview(Client& client, const store::ChatMessage& message);

}  // namespace lumbrio::client::messaging
