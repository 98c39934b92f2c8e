// Deleting chosen messages (for the user, or for everyone as tombstones) and
// clearing whole conversations. Where the peers must follow, the outbox row of
// their control payload is written with the change (a deletion) or before it
// (a clear), never after; the front end is told once the store changed.
#pragma once

#include "apps/desktop/client/messaging/messaging.h"
#include "apps/desktop/store/chat_message.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace lumbrio::client::edits {

// Every message, whatever its time.
inline constexpr std::int64_t CLEAR_ALL = std::numeric_limits<std::int64_t>::max();

// For everyone: only own messages (or any, for a group admin with the delete
// right), never "system" or "call" lines, stored with the payload's outbox row
// in one transaction (a failure keeps neither). For the user alone, work done
// before a failing step stays.
boost::asio::awaitable<Result<void>> delete_messages(messaging::Messaging& messaging, std::string conv,
                                                     std::vector<std::string> ids, bool everyone);

// For everyone only in a one-to-one chat: the request is queued before anything is cleared.
boost::asio::awaitable<Result<void>> clear_chat(messaging::Messaging& messaging, std::string conv, bool everyone,
                                                bool remove);

// A message that may become a tombstone for everyone, once its author or a
// moderator asks: not deleted yet, and never a "system" or "call" line.
bool deletable_for_everyone(const store::ChatMessage& m);

// Makes `m` the tombstone deleted by `by`: its file removed from the folder,
// its body, file, reply and reactions gone. The caller saves it.
void make_tombstone(Client& client, store::ChatMessage& m, std::optional<std::string> by);

// Deletes the conversation's messages with `ts` at or below `until` and their
// files, and resets the unread marks (with `remove`, the whole chat-list
// entry); shared with a peer's clear request.
boost::asio::awaitable<Result<void>> clear_conversation_local(Client& client, std::string conv, std::int64_t until,
                                                              bool remove);

}  // namespace lumbrio::client::edits
