// The one place where an incoming message becomes durable and visible: the
// record stored once, the chat-list line with its unread list and mention
// mark, the events, the desktop notification and the delivered receipt. Own
// messages from the user's other devices are stored and announced only.
#pragma once

#include "apps/desktop/client/incoming/incoming.h"
#include "apps/desktop/store/chat_message.h"
#include "apps/desktop/store/contact.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::incoming {

inline constexpr std::size_t UNREAD_IDS_MAX = 500;
inline constexpr std::size_t NOTIFY_BODY_MAX_CHARS = 120;

// A new incoming record with everything but these fields empty; "sent" for
// the user's own message, else "received". `kind`: "text", "file" or "pack".
store::ChatMessage new_chat_message(std::string id, std::string conv, bool from_me, std::string body,
                                    std::int64_t ts, std::string_view kind);

// Title and body of a desktop notification, as plain text.
struct Notice {
  std::string title;
  std::string body;
};

// Brings the conversation's record up to date for a newly stored message and
// decides its notification (none for the user's own, or where muted or
// archived without a mention). `preview`: the message's chat-list line;
// `own_id`: the user's id; `now`: Unix ms; `notify_preview`: the setting.
// Its unread ids may grow past UNREAD_IDS_MAX: see keep_newest_unread.
std::optional<Notice> record_incoming(store::Contact& conv, const store::ChatMessage& message,
                                      const std::string& preview, std::string_view own_id, std::int64_t now,
                                      bool notify_preview);
// Cuts the unread ids to the newest UNREAD_IDS_MAX; once per record before it
// is saved, as cutting at every message of a catch-up moves the whole list
// each time.
void keep_newest_unread(store::Contact& conv);

// What storing consecutive messages made of each, in their order, and the
// conversations' records as they were saved (each once).
struct StoredMessages {
  std::vector<bool> fresh;  // false: the id was already stored, nothing else happened
  std::vector<std::optional<Notice>> notices;
  std::vector<store::Contact> convs;
};

// Blocking, under the contact lock: each message inserted once, then the
// records of its conversation brought up to date and saved. Inside a
// transaction all of it commits together.
Result<StoredMessages> store_new_messages(Client& client, std::span<const store::ChatMessage> messages);

// After the store step: the message events and notifications of the new
// ones, each conversation's record once, then the delivered receipts to
// `senders` (one per message) of the peers' new ones.
void announce_stored(Incoming& incoming, std::span<const store::ChatMessage> messages,
                     std::span<const std::string> senders, const StoredMessages& stored);

// True when stored as new; false when the id was already stored (then nothing
// else happens). `sender` receives the delivered receipt. A store error is
// returned; a failed save of the conversation leaves the message stored and
// announces nothing.
boost::asio::awaitable<Result<bool>> on_incoming_message(Incoming& incoming, store::ChatMessage message,
                                                         std::string sender);

}  // namespace lumbrio::client::incoming
