// The outbox: every send to other people that must survive a drop or a
// restart is a row of the store's outbox, appended by its producer and served
// by the flush alone, in append order. A row that carries a message moves the
// message to "sent" or "failed"; a group row names the members still to be
// served, the user's own id last, and shrinks member by member so that an
// interrupted pass resumes where it stopped.
#pragma once

#include "apps/desktop/client/media/media_state.h"
#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/messaging/messaging.h"
#include "apps/desktop/client/people/people.h"
#include "apps/desktop/store/chat_message.h"
#include "base/result.h"
#include "proto/payload.h"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::messaging {

// The account's states a send goes through.
struct SendStates {
  Messaging& messaging;
  people::People& people;
  media::MediaState& media;
};

// Starts a flush as a task of the account's own (through the session's hook).
void start_flush(Client& client);

// Starts one flush after store::DISK_FULL_RETRY unless one is already waiting.
void retry_flush_later(Messaging& messaging);

// The row of a payload that carries no message, under a fresh id: for a
// caller that writes it in its own transaction and starts the flush once that
// committed. Blocking.
Result<void> queue_payload_row(Client& client, std::string conv, proto::Payload payload,
                               std::optional<Recipients> recipients = std::nullopt);

// Queues a payload that carries no message under a fresh row id and starts a
// flush; a store error is the result (nothing is started then).
boost::asio::awaitable<Result<void>> enqueue_payload(Client& client, std::string conv, proto::Payload payload,
                                                     std::optional<Recipients> recipients = std::nullopt);

// Queues a payload for the members of a group (for a one-to-one id: the peer).
boost::asio::awaitable<Result<void>> send_to_group(Client& client, std::string conv, proto::Payload payload);

// An outgoing group message's receipt map: level 0 for every member but the
// user, ordered and without repeats; a one-to-one message (no members) keeps
// an empty map.
void recipient_set(store::ChatMessage& message, const std::optional<Recipients>& members, std::string_view own_id);

// Whole seconds a message has left to live from its own time, at least 1;
// none without an expiry.
std::optional<std::uint32_t> ttl_of(const store::ChatMessage& message);

// The "file" payload of a stored file message.
proto::payload::File file_payload(const store::ChatMessage& message);

// One pass over the rows present now. Failures are logged and recorded on the
// messages; losing the connection ends the pass and leaves the rest queued.
boost::asio::awaitable<void> flush_outbox(SendStates states);

// Uploads a file message's attachment when it is not on the server yet,
// queues its payload and flushes; runs at most once at a time per message.
boost::asio::awaitable<void> finish_send(SendStates states, std::string message_id);

}  // namespace lumbrio::client::messaging
