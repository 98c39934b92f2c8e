// The state calls keep per account; owned by the account's object.
#pragma once

#include <mutex>

namespace lumbrio::client::calls {

struct CallsState {
  // Around every read-modify-write of kv "call_log" (a record, the rebuild),
  // so that two changes at once cannot both start from the same list and the
  // later store drop the other's record.
  std::mutex call_log_lock;
};

}  // namespace lumbrio::client::calls
