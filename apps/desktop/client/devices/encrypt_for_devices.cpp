// Targets first (device lists held from a recent fetch, else fetched; no
// lock), then under `e2ee` which devices need a key, the claims without it,
// and under the send lock and `e2ee` again the encryption, which re-reads the
// session lists: an incoming pre-key message may have made a session in
// between. No lock is held across a request.
#include "apps/desktop/client/devices/encrypt_for_devices.h"

#include "apps/desktop/client/devices/device_lists.h"
#include "apps/desktop/client/devices/devices.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/client_log.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/olm_saving.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/client/session/texts.h"
#include "base/secret_bytes.h"
#include "proto/client_msg.h"
#include "proto/json_codec.h"
#include "proto/json_writer.h"

#include <algorithm>

namespace lumbrio::client {

namespace asio = boost::asio;
using proto::DeviceKeys;
using proto::SignedOneTimeKey;

namespace {

using DeviceList = std::vector<DeviceKeys>;

asio::awaitable<Result<DeviceList>> target_devices(Devices& devices, const Me& me, const std::string& recipient,
                                                   const EncryptOptions& options) {
  DeviceList targets;
  std::optional<DeviceKeys> cached;
  if (options.only_device) {
    cached = devices.cache.with(
        [&](const DeviceCache& cache) { return cache.find(recipient, *options.only_device); });
  }
  if (cached) {
    targets.push_back(std::move(*cached));
  } else {
    // One device missing from the cache needs a fresh list; a whole list may be a held one.
    Result<DeviceList> listed = Error();
    if (options.only_device) {
      listed = co_await fetch_devices(devices, recipient);
    } else {
      listed = co_await held_devices(devices, recipient);
    }
    if (!listed) co_return listed.error();
    targets = std::move(*listed);
    if (options.only_device) {
      std::erase_if(targets, [&](const DeviceKeys& d) { return d.device_id != *options.only_device; });
    }
  }
  if (options.include_own && recipient != me.user_id) {
    auto own = co_await held_devices(devices, me.user_id);
    if (!own) co_return own.error();
    targets.insert(targets.end(), std::make_move_iterator(own->begin()), std::make_move_iterator(own->end()));
  }
  std::erase_if(targets, [&](const DeviceKeys& d) { return d.device_id == me.device_id; });
  co_return targets;
}

// The devices that need a freshly claimed key, in target order.
asio::awaitable<Result<std::vector<std::string>>> devices_to_claim(Client& client, const DeviceList& targets,
                                                                   bool force_new_session) {
  auto e2ee = co_await client.e2ee.lock();
  if (!*e2ee) co_return fail(NO_KEYS_TEXT);
  std::vector<std::string> claims;
  for (const auto& device : targets) {
    const auto* sessions = (*e2ee)->session_list(device.identity_key);
    if (force_new_session || !sessions || sessions->empty()) claims.push_back(device.device_id);
  }
  co_return claims;
}

// One claim at a time. A failed claim only leaves its device without a key.
asio::awaitable<TextMap<SignedOneTimeKey>> claim_keys(Client& client, const std::vector<std::string>& device_ids) {
  TextMap<SignedOneTimeKey> claimed;
  for (const auto& device_id : device_ids) {
    proto::Request claim_key = proto::request::ClaimKey{device_id};
    auto answer = co_await request(client, std::move(claim_key));
    if (!answer) continue;
    auto* claim = std::get_if<proto::response::ClaimedKey>(&*answer);
    if (claim && claim->key) claimed.insert_or_assign(device_id, std::move(*claim->key));
  }
  co_return claimed;
}

SecretBytes payload_plaintext(const proto::Payload& payload) {
  auto writer = proto::json::Writer::secret(128);
  proto::json::write(writer, payload);
  std::string text = std::move(writer).take();
  auto plaintext = SecretBytes::copy_of(text);
  wipe(text);
  return plaintext;
}

// Makes sure the device's first session is the one to use: an existing one,
// or, where none exists or a new one is forced, one from its claimed key.
Result<void, e2ee::E2eeError> prepare_session(e2ee::E2eeState& state, const DeviceKeys& device,
                                              const SignedOneTimeKey* claimed, bool force_new_session) {
  const auto* sessions = state.session_list(device.identity_key);
  if (!force_new_session && sessions && !sessions->empty()) return {};
  if (!claimed) return e2ee::E2eeError::no_session();
  return state.add_outbound_session(device.identity_key, device.signing_key, *claimed);
}

// One envelope per device served, in target order. The served devices'
// sessions are saved before the lock goes, in one trip to the blocking pool: a
// storage error fails the whole call.
asio::awaitable<Result<std::vector<proto::OutEnvelope>>> encrypt_each(Client& client, const DeviceList& targets,
                                                                      const TextMap<SignedOneTimeKey>& claimed,
                                                                      const SecretBytes& plaintext,
                                                                      bool force_new_session) {
  auto e2ee = co_await client.e2ee.lock();
  if (!*e2ee) co_return fail(NO_KEYS_TEXT);
  auto& state = **e2ee;
  std::vector<proto::OutEnvelope> envelopes;
  envelopes.reserve(targets.size());
  std::vector<std::string_view> served;
  served.reserve(targets.size());
  for (const auto& device : targets) {
    auto key = claimed.find(device.device_id);
    const SignedOneTimeKey* claim = key == claimed.end() ? nullptr : &key->second;
    if (force_new_session && !claim) {
      log().warn("{}: oturum onarımı için anahtar alınamadı", device.device_id);
      continue;
    }
    auto prepared = prepare_session(state, device, claim, force_new_session);
    if (!prepared) {
      log().warn("{} cihazına şifrelenemedi: {}", device.device_id, prepared.error().display());
      continue;
    }
    auto ciphertext = state.encrypt(device.identity_key, plaintext.span());
    if (!ciphertext) {
      log().warn("{} cihazına şifrelenemedi: {}", device.device_id, ciphertext.error().display());
      continue;
    }
    envelopes.push_back(proto::OutEnvelope{device.device_id, std::move(*ciphertext)});
    served.push_back(device.identity_key);
  }
  if (auto saved = co_await save_device_sessions(client, state, served); !saved) co_return saved.error();
  co_return envelopes;
}

}  // namespace

asio::awaitable<Result<proto::response::Sent>> encrypt_for_devices(Devices& devices, std::string recipient,
                                                                   const proto::Payload& payload,
                                                                   EncryptOptions options) {
  Client& client = *devices.client;
  const auto me = current_me(client);
  if (!me) co_return fail(NOT_REGISTERED_TEXT);

  auto targets = co_await target_devices(devices, *me, recipient, options);
  if (!targets) co_return targets.error();
  auto claims = co_await devices_to_claim(client, *targets, options.force_new_session);
  if (!claims) co_return claims.error();
  const auto claimed = co_await claim_keys(client, *claims);

  const auto plaintext = payload_plaintext(payload);
  Result<std::vector<proto::OutEnvelope>> envelopes = Error();
  {
    // Only the encryption and its saves: an incoming batch holds this lock
    // while its sessions are not yet stored, and waits no longer than that.
    auto serial = co_await devices.send_lock.lock();
    envelopes = co_await encrypt_each(client, *targets, claimed, plaintext, options.force_new_session);
  }
  if (!envelopes) co_return envelopes.error();
  if (envelopes->empty()) co_return fail(NO_REACHABLE_DEVICE_TEXT);

  proto::Request send = proto::request::Send{recipient, std::move(*envelopes), options.ephemeral};
  auto sent = co_await request_as<proto::response::Sent>(client, std::move(send));
  if (!sent) {
    forget_held_devices(devices, recipient);
    if (options.include_own) forget_held_devices(devices, me->user_id);
  }
  co_return sent;
}

}  // namespace lumbrio::client
