// The decrypting step of incoming envelopes, as an awaitable that the
// account's envelope handler builds on, and a handler that decrypts alone
// (benchmarks measure the decryption with it).
#pragma once

#include "apps/desktop/client/session/envelope_handler.h"
#include "base/result.h"
#include "base/secret_bytes.h"
#include "proto/envelope.h"
#include "proto/keys.h"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <variant>

namespace lumbrio::client {

class Devices;

struct Decrypted {
  proto::DeviceKeys sender;
  SecretBytes plaintext;
  // A new inbound session used up a one-time key, so the account changed too.
  bool account_changed = false;
  // The Olm state could not be saved; the message key is spent all the same,
  // so the envelope is used up: handle the plaintext, then report this.
  std::optional<Error> save_error;
};

// Decrypts with the sessions of the sending device, found under (from_user,
// from_device) in the device cache or a fresh list of the sender's devices,
// and, with `save`, saves what changed before it lets the `e2ee` lock go;
// without, the caller saves the sender's sessions (and the account when it
// changed) later. Without a plaintext: what became of the envelope (a failed
// decryption has started a session repair).
enum class OlmSave { now, by_caller };
boost::asio::awaitable<std::variant<Decrypted, EnvelopeOutcome>> decrypt_envelope(
    Devices& devices, const proto::InEnvelope& envelope, OlmSave save = OlmSave::now);

// Decrypts every envelope and drops its plaintext.
class DecryptingEnvelopeHandler final : public EnvelopeHandler {
 public:
  explicit DecryptingEnvelopeHandler(std::weak_ptr<Devices> devices) : devices_(std::move(devices)) {}
  boost::asio::awaitable<EnvelopeOutcome> handle_envelope(Client& client,
                                                          const proto::InEnvelope& envelope) override;

 private:
  std::weak_ptr<Devices> devices_;
};

}  // namespace lumbrio::client
