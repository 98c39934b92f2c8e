// Call signals relayed to the other party end to end, at once and never
// queued: a peer that cannot be reached now never gets the signal. An offer
// first makes the peer a trusted contact who has the profile (a check when it
// is one already); an answer goes at once and does the same behind it.
#pragma once

#include "apps/desktop/client/devices/devices.h"
#include "apps/desktop/client/people/people.h"
#include "base/result.h"
#include "proto/call_signal.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace lumbrio::client::calls {

// The number of the peer's devices the server reports as reached. `device`:
// that device of the peer alone. No copies go to the user's other devices.
// Fails with a store error or an error of encrypt_for_devices.
boost::asio::awaitable<Result<std::uint32_t>> send_to_peer(people::People& people, std::string peer,
                                                           std::optional<std::string> device, std::string call_id,
                                                           proto::CallSignal signal);

// The same signal to the user's own other devices (nothing without any).
boost::asio::awaitable<Result<>> call_sync_own(Devices& devices, std::string call_id, proto::CallSignal signal);

}  // namespace lumbrio::client::calls
