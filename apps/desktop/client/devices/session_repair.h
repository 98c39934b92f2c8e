// Repairing the session with a device whose message could not be decrypted: a
// fresh one-time key of that device becomes a new outbound session, and a
// "session_reset" goes out on it. At most one repair per device every two minutes.
#pragma once

#include "e2ee/e2ee_error.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lumbrio::client {

class Devices;

inline constexpr std::int64_t REPAIR_INTERVAL_MS = 120'000;

// The envelope handler's decision after a failed decryption, once it has let
// the `e2ee` lock go: logs the failure and, unless a repair for the device
// started less than REPAIR_INTERVAL_MS ago, starts one without waiting for it.
void repair_after_failed_decrypt(Devices& devices, std::string_view user_id, std::string_view device_id,
                                 const e2ee::E2eeError& error);

// Sends the reset; a repair that could not be sent lets the next failure from
// the device start a new one at once.
boost::asio::awaitable<void> send_session_repair_task(std::shared_ptr<Devices> devices, std::string device_id,
                                                      std::string user_id);

}  // namespace lumbrio::client
