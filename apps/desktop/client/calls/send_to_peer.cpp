#include "apps/desktop/client/calls/send_to_peer.h"

#include "apps/desktop/client/devices/device_lists.h"
#include "apps/desktop/client/devices/encrypt_for_devices.h"
#include "apps/desktop/client/people/profiles.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/contact_record.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/contacts.h"
#include "proto/payload.h"

namespace lumbrio::client::calls {
namespace {

namespace asio = boost::asio;
namespace cs = proto::call_signal;

// A call opens the conversation: a peer without activity gets its first time now.
asio::awaitable<Result<>> stamp_first_activity(Client& client, const std::string& peer) {
  auto contacts = co_await client.contact_lock.lock();
  co_return co_await net::run_blocking(client.blocking, [&]() -> Result<> {
    auto record = contact_or_default(client, peer);
    if (!record) return record.error();
    if (record->last_ts != 0) return {};
    record->last_ts = now_ms(client);
    return store::save_contact(*client.store, *record);
  });
}

proto::Payload call_payload(std::string call_id, proto::CallSignal signal) {
  return proto::payload::Call{std::move(call_id), std::move(signal)};
}

}  // namespace

asio::awaitable<Result<std::uint32_t>> send_to_peer(people::People& people, std::string peer,
                                                    std::optional<std::string> device, std::string call_id,
                                                    proto::CallSignal signal) {
  Client& client = people.client();
  const bool offer = std::holds_alternative<cs::Offer>(signal);
  const bool answer = std::holds_alternative<cs::Answer>(signal);
  if (answer) people::spawn_push_profile(people.shared_from_this(), peer);
  if (offer || answer) co_await people::mark_trusted(people, peer);
  if (offer) {
    if (auto stamped = co_await stamp_first_activity(client, peer); !stamped) co_return stamped.error();
    (void)co_await people::push_profile(people, peer);  // a failed push never stops the call
  }
  const proto::Payload payload = call_payload(std::move(call_id), std::move(signal));
  EncryptOptions options;
  options.only_device = std::move(device);
  options.ephemeral = true;
  auto sent = co_await encrypt_for_devices(*people.devices, std::move(peer), payload, std::move(options));
  if (!sent) co_return sent.error();
  co_return sent->online;
}

asio::awaitable<Result<>> call_sync_own(Devices& devices, std::string call_id, proto::CallSignal signal) {
  const proto::Payload payload = call_payload(std::move(call_id), std::move(signal));
  co_return co_await send_to_own_device(devices, payload, true);
}

}  // namespace lumbrio::client::calls
