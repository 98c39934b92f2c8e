// Writing to a conversation: new texts, edits, retries of failed messages,
// reading a conversation and the typing indicator.
#pragma once

#include "apps/desktop/main/bridge/answer.h"
#include "apps/desktop/main/bridge/call.h"

#include <boost/asio/awaitable.hpp>

namespace lumbrio::bridge {

// Answers the view of the stored message; the flush sends it.
boost::asio::awaitable<Answer> send_message(Call& call);
// Stores the new body and queues the edit; answers the view (no event).
boost::asio::awaitable<Answer> edit_message(Call& call);
// Sends an own failed message again; anything else answers null unchanged.
boost::asio::awaitable<Answer> retry_message(Call& call);
// For the user, or as tombstones for everyone; the peers follow through the outbox.
boost::asio::awaitable<Answer> delete_messages(Call& call);
// For everyone only in a one-to-one chat; the request is queued before the clear.
boost::asio::awaitable<Answer> clear_chat(Call& call);
boost::asio::awaitable<Answer> mark_read(Call& call);
// A task: ephemeral, to the peer's or the members' devices, never the user's own.
boost::asio::awaitable<Answer> send_typing(Call& call);

}  // namespace lumbrio::bridge
