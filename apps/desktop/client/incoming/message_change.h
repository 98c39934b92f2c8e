// Changing stored messages on a peer's word: each load-change-save runs under
// the account's message lock, so a command or a receipt changing the same
// message at once is never written over, and each saved change is announced.
#pragma once

#include "apps/desktop/client/incoming/incoming.h"
#include "apps/desktop/store/chat_message.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumbrio::client::incoming {

// Alters a loaded message; false leaves it unsaved (the payload is ignored
// for it). Runs on the blocking pool.
using MessageChange = std::function<bool(store::ChatMessage&)>;

// For each id in order: load (a missing one is skipped), `change`, save and
// "msgupdate". A store error ends the loop; what was saved before stays.
// With `refresh`, the conversation's chat-list line follows once anything
// was saved.
boost::asio::awaitable<Result<>> change_messages(Incoming& incoming, std::vector<std::string> ids,
                                                 MessageChange change, std::optional<std::string> refresh_conv = std::nullopt);

}  // namespace lumbrio::client::incoming
