// libolm session calls. libolm decodes message and pickle buffers in place,
// so every call gets its own copy of the input.
#include "e2ee/session.h"

#include "e2ee/account.h"

#include <olm/olm.h>

#include <new>
#include <stdexcept>

namespace lumbrio::e2ee {
namespace {

// Wraps libolm sessions: allocate provides the memory, a create or unpickle call fills it, and a
// Session owns it until Free clears it. Failures that depend on received or stored input come back
// as E2eeError, while check throws logic_error for calls that should not fail once their arguments
// are prepared. libolm keeps the error text inside the session, so it is read before the handle is
// released. Encrypting and decrypting advance the ratchet, which is why the session has to be
// pickled again afterwards.
void check(std::size_t result, OlmSession* session) {
  if (result == olm_error()) throw std::logic_error(std::string("olm session: ") + olm_session_last_error(session));
}

}  // namespace

void Session::Free::operator()(OlmSession* session) const noexcept {
  // Clearing comes first, as it overwrites the key material while the memory is still owned.
  olm_clear_session(session);
  ::operator delete(static_cast<void*>(session));
}

// olm_session sets up its object in the raw buffer it is given and returns that address, so the
// pointer can later go back to operator delete.
Session::Handle Session::allocate() { return Handle(olm_session(::operator new(olm_session_size()))); }

Session Session::create_outbound(const Account& account, const Curve25519Key& identity_key,
                                 const Curve25519Key& one_time_key, Random& random) {
  auto session = allocate();
  const auto identity = identity_key.base64();
  const auto one_time = one_time_key.base64();
  // libolm states how many random bytes it needs and fails on a shorter buffer.
  SecretBytes seed(olm_create_outbound_session_random_length(session.get()));
  random.fill(seed.span());
  // Both keys are 32 checked bytes, so libolm has nothing left to refuse.
  check(olm_create_outbound_session(session.get(), account.olm(), identity.data(), identity.size(), one_time.data(),
                                    one_time.size(), seed.data(), seed.size()),
        session.get());
  return Session(std::move(session));
}

Result<Session, E2eeError> Session::create_inbound(Account& account, const Curve25519Key& identity_key,
                                                   std::string_view pre_key_body) {
  auto session = allocate();
  const auto identity = identity_key.base64();
  std::string body(pre_key_body);
  if (olm_create_inbound_session_from(session.get(), account.olm(), identity.data(), identity.size(), body.data(),
                                      body.size()) == olm_error()) {
    return E2eeError::decrypt(olm_session_last_error(session.get()));
  }
  return Session(std::move(session));
}

Result<Session, E2eeError> Session::unpickle(std::string_view pickle, PickleKey key) {
  auto session = allocate();
  auto buffer = SecretBytes::copy_of(pickle);
  if (olm_unpickle_session(session.get(), key.data(), key.size(), buffer.data(), buffer.size()) == olm_error()) {
    return E2eeError::pickle(olm_session_last_error(session.get()));
  }
  return Session(std::move(session));
}

std::string Session::pickle(PickleKey key) const {
  std::string out(olm_pickle_session_length(session_.get()), '\0');
  const auto length = olm_pickle_session(session_.get(), key.data(), key.size(), out.data(), out.size());
  check(length, session_.get());
  out.resize(length);
  return out;
}

std::string Session::id() const {
  std::string out(olm_session_id_length(session_.get()), '\0');
  const auto length = olm_session_id(session_.get(), out.data(), out.size());
  check(length, session_.get());
  out.resize(length);
  return out;
}

Ciphertext Session::encrypt(std::span<const std::uint8_t> plaintext, Random& random) {
  Ciphertext out;
  // This is the type of the next message, so it is read before olm_encrypt runs.
  out.kind = static_cast<std::uint8_t>(olm_encrypt_message_type(session_.get()));
  // Random bytes are needed only when a new ratchet key starts a sending chain; otherwise the
  // length is 0 and the seed stays empty.
  SecretBytes seed(olm_encrypt_random_length(session_.get()));
  random.fill(seed.span());
  out.body.resize(olm_encrypt_message_length(session_.get(), plaintext.size()));
  const auto length = olm_encrypt(session_.get(), plaintext.data(), plaintext.size(), seed.data(), seed.size(),
                                  out.body.data(), out.body.size());
  check(length, session_.get());
  out.body.resize(length);
  return out;
}

Result<SecretBytes, E2eeError> Session::decrypt(const Ciphertext& message) {
  const auto fail = [this] { return E2eeError::decrypt(olm_session_last_error(session_.get())); };
  std::string body(message.body);
  const auto max_length = olm_decrypt_max_plaintext_length(session_.get(), message.kind, body.data(), body.size());
  if (max_length == olm_error()) return fail();
  // The length query decoded the base64 in place and ruined `body`, so olm_decrypt needs a fresh
  // copy.
  body = message.body;
  // An upper bound, as the padding is not known until decryption; truncate cuts it to the real
  // length.
  SecretBytes plaintext(max_length);
  const auto length =
      olm_decrypt(session_.get(), message.kind, body.data(), body.size(), plaintext.data(), plaintext.size());
  if (length == olm_error()) return fail();
  plaintext.truncate(length);
  return plaintext;
}

bool Session::matches_inbound(const Curve25519Key& identity_key, std::string_view pre_key_body) const {
  const auto identity = identity_key.base64();
  std::string body(pre_key_body);
  // 1 means a match; 0 and olm_error both count as none, so an unreadable message gives false
  // rather than an error.
  return olm_matches_inbound_session_from(session_.get(), identity.data(), identity.size(), body.data(),
                                          body.size()) == 1;
}

}  // namespace lumbrio::e2ee
