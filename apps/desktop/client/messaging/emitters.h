// The events messaging sends to the front end, under the background rule: a
// background account turns "message" into "accounts" and drops the rest.
#pragma once

#include "apps/desktop/store/chat_message.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::messaging {

// `event` is events::MESSAGE (a new message) or events::MSG_UPDATE (a changed one).
void emit_message(Client& client, std::string_view event, const store::ChatMessage& message);
// "status" {id, conv, status, ts}.
void emit_status(Client& client, const store::ChatMessage& message);
// A named event without payload ("stories", "calls", "me", "scheduled", ...).
void emit_signal(Client& client, std::string_view event);
// "typing" {conv, user}; `user` may be unknown in a one-to-one chat.
void emit_typing(Client& client, std::string_view conv, std::optional<std::string_view> user);
// "progress" {id, conv, done, total} of a blob transfer, in bytes.
void emit_progress(Client& client, std::string_view message_id, std::string_view conv, std::uint64_t done,
                   std::uint64_t total);

}  // namespace lumbrio::client::messaging
