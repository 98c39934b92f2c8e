// The rows of messages whose disappearing time is up: found by the expiry
// kept in clear beside each sealed record.
#pragma once

#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/store.h"
#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumbrio::store {

// At most `limit` rows with an expiry at or before `now`, still sealed.
Result<std::vector<MessageRow>> select_expired_messages(const Store& store, std::int64_t now, std::size_t limit);

}  // namespace lumbrio::store
