// The device lists of users as the server gives them, merged into the device
// cache where the first keys seen for a user's device stay pinned, and kept
// in the store: a contact's devices in its record, the own ones under kv
// "own_devices".
#pragma once

#include "apps/desktop/client/devices/texts.h"
#include "apps/desktop/client/session/texts.h"
#include "base/result.h"
#include "proto/keys.h"
#include "proto/payload.h"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::client {

class Devices;

// The user's devices the client accepts, in the server's order. A device whose
// keys differ from the pinned ones is left out; for a contact that, or a new
// device, also clears `verified` and sets `keys_changed`.
boost::asio::awaitable<Result<std::vector<proto::DeviceKeys>>> fetch_devices(Devices& devices, std::string user_id);

// The keys of the device an envelope names, looked up under its sender only:
// from the cache, else from a fresh list of the sender's devices. None when
// that list, fetched, does not hold the device: a permanent answer, unlike an
// error (the fetch failed or timed out).
boost::asio::awaitable<Result<std::optional<proto::DeviceKeys>>> sender_device(Devices& devices,
                                                                               std::string_view user_id,
                                                                               std::string_view device_id);

// Sends the payload to the user's other devices; nothing to do without any.
boost::asio::awaitable<Result<>> send_to_own_device(Devices& devices, const proto::Payload& payload, bool ephemeral);

}  // namespace lumbrio::client
