// A one-time repair of contact trust flags, for profiles from before the flag
// was kept: a one-to-one contact the user has written to is trusted.
#pragma once

#include "apps/desktop/store/store.h"
#include "base/result.h"

namespace lumbrio::store {

inline constexpr std::uint32_t TRUST_REPAIR_MESSAGES = 2000;

// Runs once per profile (kv "trusted_v1"); an error leaves the flag unset, so
// the next open tries again. Blocking.
Result<void> repair_trust_once(Store& store);

}  // namespace lumbrio::store
