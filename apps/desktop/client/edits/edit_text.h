// Editing one's own text message: the new body is trimmed and cut to
// EDIT_MAX_CHARS; the edit and the outbox row that tells the others are
// stored in one transaction, so a kill never keeps an edit here that nobody
// else will see. Takes the message lock, then (for the preview) the contact
// lock; never both at once.
#pragma once

#include "apps/desktop/client/messaging/messaging.h"
#include "apps/desktop/store/messages.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <string>

namespace lumbrio::client::edits {

inline constexpr std::size_t EDIT_MAX_CHARS = 16000;

// The message as edited; "boş mesaj" for an empty body, "mesaj yok" for an
// unknown id, and a refusal for another's message, a deleted one or one that
// is not text.
boost::asio::awaitable<Result<store::ChatMessage>> edit_text(messaging::Messaging& messaging, std::string id,
                                                             std::string body);

}  // namespace lumbrio::client::edits
