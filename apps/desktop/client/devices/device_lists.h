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

#include <chrono>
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

// How long a fetched list serves the sends on the connection it was fetched
// on: a burst of sends to one user (a catch-up's receipts, an outbox drain)
// asks the server once, while a device added meanwhile is seen soon after.
inline constexpr std::chrono::milliseconds DEVICE_LIST_HELD{10'000};

// The list the last fetch for the user gave, when it was made on the live
// connection within DEVICE_LIST_HELD; else a fresh one from fetch_devices.
boost::asio::awaitable<Result<std::vector<proto::DeviceKeys>>> held_devices(Devices& devices, std::string user_id);

// The next send to the user fetches its list again: a send to it failed, and
// the list may be what is wrong.
void forget_held_devices(Devices& devices, std::string_view user_id);

// The keys of the device an envelope names, looked up under its sender only:
// from the cache, else from a fresh list of the sender's devices. None when
// that list, fetched, does not hold the device: a permanent answer, unlike an
// error (the fetch failed or timed out).
boost::asio::awaitable<Result<std::optional<proto::DeviceKeys>>> sender_device(Devices& devices,
                                                                               std::string_view user_id,
                                                                               std::string_view device_id);

// Sends the payload to the user's other devices, after a fresh list of them;
// nothing to do without any.
boost::asio::awaitable<Result<>> send_to_own_device(Devices& devices, const proto::Payload& payload, bool ephemeral);

}  // namespace lumbrio::client
