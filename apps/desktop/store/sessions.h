// The Olm sessions table: one row per peer device, keyed by a tag of the
// device's identity key, holding the sealed key and the pickled session list.
#pragma once

#include "apps/desktop/store/store.h"
#include "base/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::store {

struct SessionRow {
  std::string identity_key;
  std::string blob;  // pickles already encrypted under the pickle key, stored as they come

  friend bool operator==(const SessionRow&, const SessionRow&) = default;
};

// Inserts or replaces the row of that device.
Result<void> save_sessions(Store& store, std::string_view identity_key, std::string_view blob);

// Every row, in no particular order; the first row that does not open fails the whole load.
Result<std::vector<SessionRow>> load_sessions(Store& store);

}  // namespace lumbrio::store
