// The one way a payload leaves for other devices: encrypted once per device of
// the recipient (and, where asked, of the user's other devices) with an Olm
// session, claiming a signed one-time key where a session is missing, and all
// copies handed to the server in one "send" request.
#pragma once

#include "apps/desktop/client/devices/texts.h"
#include "base/result.h"
#include "proto/payload.h"
#include "proto/response.h"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace lumbrio::client {

class Devices;

struct EncryptOptions {
  // Only this device of the recipient.
  std::optional<std::string> only_device = std::nullopt;
  // Also the user's own other devices; ignored when the recipient is the user.
  bool include_own = false;
  // Copied into the request: the server keeps no copy for offline devices.
  bool ephemeral = false;
  // A new session from a freshly claimed key for every target, even where one exists.
  bool force_new_session = false;
};

// The recipient's devices (and the own ones) come from a list held from a
// recent fetch on this connection where there is one (`held_devices`); a
// failed send drops those lists, so the next send fetches them again.
// Holds the devices' `send_lock` around the encryption and its saves only, so
// that no encryption lands inside an incoming batch; no lock is held across a
// request, so a slow uplink never stalls receiving. Devices
// that cannot be served are logged and skipped; the call fails when none is
// left. Gives the server's "sent" answer.
boost::asio::awaitable<Result<proto::response::Sent>> encrypt_for_devices(Devices& devices, std::string recipient,
                                                                          const proto::Payload& payload,
                                                                          EncryptOptions options = {});

}  // namespace lumbrio::client
