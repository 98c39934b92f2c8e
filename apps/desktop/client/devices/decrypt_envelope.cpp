// Decryption of one envelope under the `e2ee` lock; the plaintext leaves only
// after the lock is released.
#include "apps/desktop/client/devices/decrypt_envelope.h"

#include "apps/desktop/client/devices/device_lists.h"
#include "apps/desktop/client/devices/devices.h"
#include "apps/desktop/client/devices/session_repair.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/olm_saving.h"

namespace lumbrio::client {

namespace asio = boost::asio;

asio::awaitable<std::variant<Decrypted, EnvelopeOutcome>> decrypt_envelope(Devices& devices,
                                                                           const proto::InEnvelope& envelope,
                                                                           OlmSave save) {
  Client& client = *devices.client;
  auto found = co_await sender_device(devices, envelope.from_user, envelope.from_device);
  if (!found) co_return EnvelopeOutcome::retry(found.error());
  // The server's own list lacks the device: asking again would give the same
  // answer at every reconnect, so the envelope is dropped and acknowledged.
  if (!*found) co_return EnvelopeOutcome::failed(fail(UNKNOWN_SENDER_TEXT));
  auto& device = *found;

  auto e2ee = co_await client.e2ee.lock();
  if (!*e2ee) co_return EnvelopeOutcome::retry(fail(NO_KEYS_TEXT));
  auto& state = **e2ee;
  auto decrypted = state.decrypt(device->identity_key, envelope.ciphertext);
  if (!decrypted) {
    const e2ee::E2eeError error = decrypted.error();
    e2ee.release();
    repair_after_failed_decrypt(devices, envelope.from_user, envelope.from_device, error);
    co_return EnvelopeOutcome::failed(error);
  }

  // From here the message key is spent in memory: the envelope counts as used up.
  Result<> saved;
  if (save == OlmSave::now) {
    saved = co_await save_device_sessions(client, state, device->identity_key);
    if (decrypted->account_changed) {
      auto account_saved = co_await save_olm_account(client, state.olm_account());
      if (saved) saved = account_saved;
    }
  }
  e2ee.release();
  Decrypted out{std::move(*device), std::move(decrypted->plaintext), decrypted->account_changed, std::nullopt};
  if (!saved) out.save_error = saved.error();
  co_return out;
}

asio::awaitable<EnvelopeOutcome> DecryptingEnvelopeHandler::handle_envelope(Client&,
                                                                            const proto::InEnvelope& envelope) {
  auto devices = devices_.lock();
  if (!devices) co_return EnvelopeOutcome::retry(fail(NO_KEYS_TEXT));
  auto result = co_await decrypt_envelope(*devices, envelope);
  if (auto* outcome = std::get_if<EnvelopeOutcome>(&result)) co_return std::move(*outcome);
  auto& decrypted = std::get<Decrypted>(result);
  if (decrypted.save_error) co_return EnvelopeOutcome::failed(std::move(*decrypted.save_error));
  co_return EnvelopeOutcome::handled();
}

}  // namespace lumbrio::client
