// The repair throttle lives in the devices' `repair_times`, keyed by the
// sending user and device together, so one user's device ids never throttle
// another's.
#include "apps/desktop/client/devices/session_repair.h"

#include "apps/desktop/client/devices/device_cache.h"
#include "apps/desktop/client/devices/devices.h"
#include "apps/desktop/client/devices/encrypt_for_devices.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/client_log.h"
#include "apps/desktop/client/session/me.h"

namespace lumbrio::client {

namespace asio = boost::asio;

void repair_after_failed_decrypt(Devices& devices, std::string_view user_id, std::string_view device_id,
                                 const e2ee::E2eeError& error) {
  Client& client = *devices.client;
  log().warn("{} / {}: mesaj çözülemedi ({}), oturum onarılıyor", user_id, device_id, error.display());
  const std::int64_t now = now_ms(client);
  // Checking the last start and recording the new one share a single `with` call, so two failures
  // close together cannot both decide to start.
  const bool start = devices.repair_times.with([&](TextMap<std::int64_t>& times) {
    auto [it, added] = times.try_emplace(device_key(user_id, device_id), now);
    if (added) return true;
    // With a start recorded at 1,000,000, a failure at 1,119,999 is refused and one at 1,120,000
    // passes. A refused failure leaves the recorded time alone, so repeated failures do not push
    // the next repair back.
    if (now - it->second < REPAIR_INTERVAL_MS) return false;  // also while the clock went back
    it->second = now;
    return true;
  });
  if (!start) return;
  // The shared pointer keeps the devices alive while the task runs detached, and the views become
  // owned strings. Device comes before user here, the reverse of this function's own parameters;
  // both are strings, so a swap would still compile.
  spawn(client, send_session_repair_task(devices.shared_from_this(), std::string(device_id), std::string(user_id)));
}

asio::awaitable<void> send_session_repair_task(std::shared_ptr<Devices> devices, std::string device_id,
                                               std::string user_id) {
  const proto::Payload reset = proto::payload::SessionReset{};
  EncryptOptions options{.only_device = device_id, .force_new_session = true};
  auto sent = co_await encrypt_for_devices(*devices, user_id, reset, std::move(options));
  if (sent) {
    log().info("{} / {}: oturum onarımı gönderildi", user_id, device_id);
    co_return;
  }
  log().warn("{} / {}: oturum onarımı gönderilemedi: {}", user_id, device_id, sent.error().for_log());
  // The time was recorded before the task started, so a failed send has to take it out again.
  devices->repair_times.with([&](TextMap<std::int64_t>& times) { times.erase(device_key(user_id, device_id)); });
}

}  // namespace lumbrio::client
