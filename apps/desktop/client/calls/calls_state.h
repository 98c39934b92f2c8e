// The state calls keep per account; owned by the account's object.
#pragma once

#include "apps/desktop/client/calls/parked_calls.h"
#include "apps/desktop/client/calls/ring_gate.h"

#include <mutex>
#include <vector>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::calls {

struct CallsState {
  // Around every read-modify-write of kv "call_log" (a record, the rebuild),
  // so that two changes at once cannot both start from the same list and the
  // later store drop the other's record.
  std::mutex call_log_lock;
  // Filled only while the account is in the background.
  ParkedCalls parked;
  // Which incoming calls notify and raise the window.
  RingGate rings;
};

// The command's side of the parked calls, once the front end has switched
// to the account: those still young enough, oldest first; the list is empty
// afterwards.
std::vector<ParkedCall> take_parked_calls(CallsState& calls, const Client& client);

}  // namespace lumbrio::client::calls
