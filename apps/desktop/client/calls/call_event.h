// An incoming call signal as the front end's call engine receives it: the
// "call" event of the active account, or a parked call of a background one.
#pragma once

#include "proto/call_signal.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lumbrio::client::calls {

struct CallEvent {
  std::string from;    // the caller's user id
  std::string device;  // the device that sent the signal
  std::string call_id;
  proto::CallSignal signal;
  bool from_me = false;  // sent by one of the user's own other devices

  friend bool operator==(const CallEvent&, const CallEvent&) = default;
};

// {"from", "device", "callId", "signal", "fromMe"} as compact JSON text; a
// parked call adds "receivedAt" (Unix ms), so its ring counts from then.
std::string call_event_json(const CallEvent& event, std::optional<std::int64_t> received_at = std::nullopt);

}  // namespace lumbrio::client::calls
