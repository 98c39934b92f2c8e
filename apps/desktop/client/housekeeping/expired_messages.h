// Removing the messages whose disappearing time is up, with their files.
#pragma once

#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::housekeeping {

// Conversation id -> the ids removed from it, in row order.
using RemovedIds = std::map<std::string, std::vector<std::string>>;

// Deletes at most `limit` messages expired at `now`, each with its attachment
// file. A row that does not open is deleted by its id as well (its expiry,
// kept in clear, says it is due) and named nowhere; a failed delete keeps its
// message out of the result. Only a failed query is an error. Blocking; the
// caller holds the message lock.
Result<RemovedIds> remove_expired_messages(Client& client, std::int64_t now, std::size_t limit);

}  // namespace lumbrio::client::housekeeping
