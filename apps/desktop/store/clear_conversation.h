// Deleting a conversation's messages up to a time in one step: the ids are
// selected and the rows deleted under one holding of the connection lock, so
// no message stored in between is deleted without its id being reported
// (its files would stay behind).
#pragma once

#include "apps/desktop/store/store.h"
#include "base/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::store {

// The ids of the deleted messages (every channel, `ts` at or below `until`).
Result<std::vector<std::string>> delete_messages_until(Store& store, std::string_view conv, std::int64_t until);

}  // namespace lumbrio::store
