// The ids of the last envelopes whose handling is stored. The server delivers
// an envelope again until its acknowledgement arrives, and one whose message
// keys a stored session has already spent would not decrypt again: it must be
// recognised by its id and acknowledged. The ids are written in the same
// transaction as the sessions they spent; the oldest go beyond the bound.
#pragma once

#include "apps/desktop/store/store.h"
#include "base/result.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace lumbrio::store {

inline constexpr std::size_t HANDLED_ENVELOPES_KEPT = 4096;

// Ids already held are left where they are. Meant for the caller's
// transaction that stores what the envelopes did.
Result<void> add_handled_envelopes(Store& store, std::span<const std::string> ids);
// Oldest first.
Result<std::vector<std::string>> load_handled_envelopes(Store& store);

}  // namespace lumbrio::store
