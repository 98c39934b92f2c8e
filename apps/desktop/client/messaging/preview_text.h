// The one-line preview of a message: the chat-list line, and the short text
// replies, pins and forwarded copies quote.
#pragma once

#include "apps/desktop/store/chat_message.h"

#include <string>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::messaging {

// By the attachment or kind, in the language the caller picks (quotes in
// replies are always Turkish).
std::string media_preview_text(const store::ChatMessage& message, bool english);

// The body's preview in the language chosen now: deletion, poll and call plan
// first, else media_preview_text.
std::string body_preview(const store::ChatMessage& message);

// The chat-list line: a system event's text, or the body's preview, behind the
// author's label for another member's message in a group. Blocking (labels
// read contacts).
std::string preview_text(Client& client, const store::ChatMessage& message);

}  // namespace lumbrio::client::messaging
