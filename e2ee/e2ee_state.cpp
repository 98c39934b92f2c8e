// Session lists per device and the encrypt and decrypt steps over them.
#include "e2ee/e2ee_state.h"

#include "e2ee/public_keys.h"

#include <algorithm>

namespace lumbrio::e2ee {

// Only the address of the random source is kept, so it must outlive this state.
E2eeState::E2eeState(Account account, SessionMap sessions, Random& random)
    : account_(std::move(account)), sessions_(std::move(sessions)), random_(&random) {}

const E2eeState::SessionList* E2eeState::session_list(std::string_view identity_key) const {
  const auto it = sessions_.find(identity_key);
  return it == sessions_.end() ? nullptr : &it->second;
}

// Looks up without inserting, so asking about an unknown device leaves no empty list behind.
E2eeState::SessionList* E2eeState::find(std::string_view identity_key) {
  const auto it = sessions_.find(identity_key);
  return it == sessions_.end() ? nullptr : &it->second;
}

// The newest session goes to the front, where encrypt takes its session from. When the list grows
// past the limit, the sessions at the back are dropped.
void E2eeState::add_session(std::string_view identity_key, Session session) {
  auto it = sessions_.find(identity_key);
  if (it == sessions_.end()) it = sessions_.emplace(std::string(identity_key), SessionList{}).first;
  auto& list = it->second;
  list.insert(list.begin(), std::move(session));
  if (list.size() > MAX_SESSIONS_PER_DEVICE) list.erase(list.begin() + MAX_SESSIONS_PER_DEVICE, list.end());
}

void E2eeState::move_session_to_front(std::string_view identity_key, std::size_t position) {
  auto* list = find(identity_key);
  if (!list || position >= list->size()) return;
  const auto first = list->begin();
  // Moves one session forward and keeps the others in order: position 2 in A, B, C, D gives C, A,
  // B, D. Position 0 changes nothing.
  std::rotate(first, first + static_cast<std::ptrdiff_t>(position), first + static_cast<std::ptrdiff_t>(position) + 1);
}

Result<void, E2eeError> E2eeState::add_outbound_session(std::string_view identity_key, std::string_view signing_key,
                                                        const SignedOneTimeKey& claimed) {
  // The signature is checked before the claimed key is used at all. Nothing is stored until every
  // check has passed, so an error leaves the session lists as they were.
  if (auto verified = verify_one_time_key(signing_key, claimed); !verified) return verified.error();
  const auto identity = parse_curve25519_key(identity_key);
  if (!identity) return identity.error();
  const auto one_time = parse_curve25519_key(claimed.key);
  if (!one_time) return one_time.error();
  add_session(identity_key, Session::create_outbound(account_, *identity, *one_time, *random_));
  return {};
}

Result<Ciphertext, E2eeError> E2eeState::encrypt(std::string_view identity_key,
                                                 std::span<const std::uint8_t> plaintext) {
  auto* list = find(identity_key);
  if (!list || list->empty()) return E2eeError::no_session();
  // The front session is the one added last, or the one that last opened a normal message.
  return list->front().encrypt(plaintext, *random_);
}

Result<E2eeState::Decrypted, E2eeError> E2eeState::decrypt(std::string_view identity_key,
                                                          const Ciphertext& message) {
  // Rejects unknown kinds first, so whatever passes the NORMAL branch below is a pre-key message.
  if (message.kind != Ciphertext::PRE_KEY && message.kind != Ciphertext::NORMAL) {
    return E2eeError::decrypt("bilinmeyen mesaj türü " + std::to_string(message.kind));
  }
  auto* list = find(identity_key);

  if (message.kind == Ciphertext::NORMAL) {
    // A normal message does not say which session it belongs to, so they are tried from the front
    // until one opens it. For an unknown device the list is null and the loop is skipped.
    for (std::size_t i = 0; list && i < list->size(); ++i) {
      if (auto plaintext = (*list)[i].decrypt(message)) {
        // Replies now use the session the other side has just shown it holds. The list is
        // reordered only right before returning, so the loop never goes on over moved entries.
        move_session_to_front(identity_key, i);
        return Decrypted{std::move(*plaintext), false};
      }
    }
    return E2eeError::decrypt("eşleşen oturum yok");
  }

  const auto identity = parse_curve25519_key(identity_key);
  if (!identity) return identity.error();
  // A session this message was made for is the only one that can open it;
  // making a second one from the same message would find its key used up.
  for (std::size_t i = 0; list && i < list->size(); ++i) {
    if ((*list)[i].matches_inbound(*identity, message.body)) {
      auto plaintext = (*list)[i].decrypt(message);
      // A matching session that cannot open the message ends the attempt; control does not fall
      // through to creating a new session. A match that succeeds keeps its place in the list.
      if (!plaintext) return plaintext.error();
      return Decrypted{std::move(*plaintext), false};
    }
  }
  auto session = Session::create_inbound(account_, *identity, message.body);
  if (!session) return session.error();
  // Decrypts before changing anything stored, so a message that does not open uses up no one-time
  // key and adds no session.
  auto plaintext = session->decrypt(message);
  if (!plaintext) return plaintext.error();
  // Must run before the session is moved into the list below. The result is false when the session
  // came through the fallback key, as no one-time key was removed then.
  const bool account_changed = account_.remove_one_time_keys(*session);
  add_session(identity_key, std::move(*session));
  return Decrypted{std::move(*plaintext), account_changed};
}

}  // namespace lumbrio::e2ee
