// The handling of one incoming envelope, as the envelope queue sees it, and
// the decrypting handler that serves until messaging brings its own.
#pragma once

#include "base/secret_bytes.h"
#include "proto/envelope.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <optional>

namespace lumbrio::client {

class Client;

// What became of one envelope.
struct EnvelopeOutcome {
  enum class Kind {
    handled,
    failed,  // used up all the same (its message key is spent): acknowledged
    retry,   // failed before anything of it was used up: the server may deliver it again
  };
  Kind kind = Kind::handled;
  std::optional<Error> error;

  static EnvelopeOutcome handled() { return {}; }
  static EnvelopeOutcome failed(Error e) { return {Kind::failed, std::move(e)}; }
  static EnvelopeOutcome retry(Error e) { return {Kind::retry, std::move(e)}; }
};

class EnvelopeHandler {
 public:
  virtual ~EnvelopeHandler() = default;
  virtual boost::asio::awaitable<EnvelopeOutcome> handle_envelope(Client& client,
                                                                  const proto::InEnvelope& envelope) = 0;
};

inline constexpr std::string_view UNKNOWN_SENDER_TEXT = "gönderen cihaz bilinmiyor";
inline constexpr std::string_view NO_KEYS_TEXT = "anahtar yok";

// Decrypts with the sessions of the sending device, found under (from_user,
// from_device) in the device cache or a fresh list of the sender's devices,
// saves what changed, and hands the plaintext on. A failed decryption starts
// a session repair.
class DecryptingEnvelopeHandler final : public EnvelopeHandler {
 public:
  using PlaintextSink = std::function<void(const proto::InEnvelope&, e2ee::SecretBytes)>;

  explicit DecryptingEnvelopeHandler(PlaintextSink sink = {}) : sink_(std::move(sink)) {}

  boost::asio::awaitable<EnvelopeOutcome> handle_envelope(Client& client,
                                                          const proto::InEnvelope& envelope) override;

 private:
  PlaintextSink sink_;
};

}  // namespace lumbrio::client
