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

// Whether an offer to `peer` has nothing to do first: the peer is trusted, the
// conversation has its time and the profile has reached them since it last
// changed. Only then may the offer go before those steps (it still goes after
// any profile that is due, so that the callee rings with the user's name).
asio::awaitable<Result<bool>> offer_needs_nothing_first(Client& client, const std::string& peer) {
  co_return co_await net::run_blocking(client.blocking, [&]() -> Result<bool> {
    auto record = store::load_contact(*client.store, peer);
    if (!record) return record.error();
    if (!*record) return false;
    const store::Contact& c = **record;
    return !c.group && c.trusted && c.last_ts != 0 && c.profile_sent && c.presence_sent;
  });
}

// After an answer has gone: the caller waits on the answer alone.
asio::awaitable<void> trust_and_push_profile(std::shared_ptr<people::People> people, std::string peer) {
  co_await people::mark_trusted(*people, peer);
  (void)co_await people::push_profile(*people, std::move(peer));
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
  if (offer) {
    auto settled = co_await offer_needs_nothing_first(client, peer);
    if (!settled) co_return settled.error();
    if (!*settled) {
      co_await people::mark_trusted(people, peer);
      if (auto stamped = co_await stamp_first_activity(client, peer); !stamped) co_return stamped.error();
      (void)co_await people::push_profile(people, peer);  // a failed push never stops the call
    }
  }
  const proto::Payload payload = call_payload(std::move(call_id), std::move(signal));
  EncryptOptions options;
  options.only_device = std::move(device);
  options.ephemeral = true;
  // An answer keeps the peer's id for the steps that follow it.
  std::string to = answer ? std::string(peer) : std::move(peer);
  auto sent = co_await encrypt_for_devices(*people.devices, std::move(to), payload, std::move(options));
  if (answer) spawn(client, trust_and_push_profile(people.shared_from_this(), std::move(peer)));
  if (!sent) co_return sent.error();
  co_return sent->online;
}

asio::awaitable<Result<>> call_sync_own(Devices& devices, std::string call_id, proto::CallSignal signal) {
  const proto::Payload payload = call_payload(std::move(call_id), std::move(signal));
  co_return co_await send_to_own_device(devices, payload, true);
}

}  // namespace lumbrio::client::calls
