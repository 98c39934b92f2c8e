// One Olm session with one other device, over libolm: encrypts into pre-key
// or normal messages and decrypts the other side's.
#pragma once

#include "e2ee/e2ee_error.h"
#include "e2ee/pickle_key.h"
#include "e2ee/public_keys.h"
#include "base/random.h"
#include "base/secret_bytes.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "proto/envelope.h"

struct OlmSession;

namespace lumbrio::e2ee {

class Account;

// One Olm message as it travels: its kind and its body in unpadded base64.
using Ciphertext = proto::Ciphertext;

class Session {
 public:
  // Leaves the account unchanged; the first messages are pre-key messages.
  static Session create_outbound(const Account& account, const Curve25519Key& identity_key,
                                 const Curve25519Key& one_time_key, Random& random);
  // From a pre-key message body. The one-time key stays in the account until
  // the caller removes it, once the message has decrypted.
  static Result<Session, E2eeError> create_inbound(Account& account, const Curve25519Key& identity_key,
                                                   std::string_view pre_key_body);
  static Result<Session, E2eeError> unpickle(std::string_view pickle, PickleKey key);

  std::string pickle(PickleKey key) const;
  // Same on both ends of the session; not secret.
  std::string id() const;

  Ciphertext encrypt(std::span<const std::uint8_t> plaintext, Random& random);
  // A failed decrypt leaves the session as it was.
  Result<SecretBytes, E2eeError> decrypt(const Ciphertext& message);
  // Whether a pre-key message was made by the other end of this session.
  bool matches_inbound(const Curve25519Key& identity_key, std::string_view pre_key_body) const;

  OlmSession* olm() const noexcept { return session_.get(); }

 private:
  struct Free {
    void operator()(OlmSession* session) const noexcept;
  };
  using Handle = std::unique_ptr<OlmSession, Free>;

  explicit Session(Handle session) : session_(std::move(session)) {}
  static Handle allocate();

  Handle session_;
};

}  // namespace lumbrio::e2ee
