// A conversation's chat-list line after its messages change, and the local
// "system" messages that record group changes, timer changes and refusals.
// Both are blocking (store work) and emit what they change.
#pragma once

#include "apps/desktop/client/messaging/sys_event.h"
#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::messaging {

// Sets the line, time and author flag from the newest message (any channel)
// and emits "contact"; the caller holds the client's contact lock. Without messages the line is cleared but the time and
// flag stay. A store error ends it before anything is saved or emitted.
Result<void> refresh_preview(Client& client, std::string_view conv);

// Stores the event as a "system" message at `ts` (never expiring) and emits
// "message" the first time its id is stored; the id when it was new. The
// chat-list line is the caller's to refresh.
Result<std::optional<std::string>> store_system_message(Client& client, std::string_view conv, const SysEvent& event,
                                                        std::int64_t ts);

// Stores the event as a "system" message at `ts` (never expiring), emits
// "message" the first time its id is stored, and refreshes the chat-list line
// (under the contact lock, as refresh_preview).
Result<void> add_system_message(Client& client, std::string_view conv, const SysEvent& event, std::int64_t ts);

}  // namespace lumbrio::client::messaging
