// Showing a received view-once photo exactly once: its plaintext goes to the
// caller only, in a buffer that zeroes itself, and never to disk; afterwards
// nothing on this computer can open it again, and the author and the user's
// other devices are told it was opened.
#pragma once

#include "apps/desktop/client/messaging/outbox.h"
#include "base/result.h"
#include "base/secret_bytes.h"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace lumbrio::client::once {

// Refuses with "ekran görüntüsü koruması açılamadı" before anything is read
// unless the main window is kept out of screen capture. A failure before the
// photo is decrypted leaves the message as it was.
boost::asio::awaitable<Result<SecretBytes>> open_once(messaging::SendStates states, std::string message_id);

}  // namespace lumbrio::client::once
