// One account's encryption state: its Olm account and, per peer device, its
// sessions newest first. Nothing here touches the store: each step says what
// changed, and the caller saves those pickles before it lets the state go.
#pragma once

#include "e2ee/account.h"
#include "e2ee/e2ee_error.h"
#include "e2ee/one_time_keys.h"
#include "e2ee/pickle_key.h"
#include "base/random.h"
#include "base/secret_bytes.h"
#include "e2ee/session.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumbrio::e2ee {

inline constexpr std::size_t MAX_SESSIONS_PER_DEVICE = 5;

class E2eeState {
 public:
  using SessionList = std::vector<Session>;
  // Keyed by a peer device's identity key exactly as its device record gives it.
  using SessionMap = std::map<std::string, SessionList, std::less<>>;

  struct Decrypted {
    SecretBytes plaintext;
    // A new inbound session used up a one-time key: save the account too.
    bool account_changed = false;
  };

  explicit E2eeState(Account account, SessionMap sessions = {}, Random& random = system_random());

  Account& olm_account() noexcept { return account_; }
  const Account& olm_account() const noexcept { return account_; }
  const SessionMap& device_sessions() const noexcept { return sessions_; }

  // Nothing when the device has no entry; an empty list means no session too.
  const SessionList* session_list(std::string_view identity_key) const;
  // Puts `session` first and keeps at most MAX_SESSIONS_PER_DEVICE.
  void add_session(std::string_view identity_key, Session session);
  // The session at `position` goes first; those before it move one place back.
  void move_session_to_front(std::string_view identity_key, std::size_t position);

  // A new outbound session from a key claimed for the device, once its
  // signature verifies under the device's signing key; it goes first.
  // Leaves the account unchanged; save the device's sessions.
  Result<void, E2eeError> add_outbound_session(std::string_view identity_key, std::string_view signing_key,
                                               const SignedOneTimeKey& claimed);

  // With the device's newest session; NoSession when it has none. Save the
  // device's sessions afterwards.
  Result<Ciphertext, E2eeError> encrypt(std::string_view identity_key, std::span<const std::uint8_t> plaintext);

  // A normal message is tried with each session in order and the one that
  // opens it goes first. A pre-key message is tried with the sessions it was
  // made for, else opens a new inbound session that goes first. Save the
  // device's sessions afterwards, and the account when it changed.
  Result<Decrypted, E2eeError> decrypt(std::string_view identity_key, const Ciphertext& message);

 private:
  SessionList* find(std::string_view identity_key);

  Account account_;
  SessionMap sessions_;
  Random* random_;
};

// One row of the sessions table: identity key and the session-list text.
using SessionRow = std::pair<std::string, std::string>;

// All or nothing: any unreadable pickle or list fails with Pickle. The rows'
// texts are zeroed once read.
Result<E2eeState, E2eeError> restore_e2ee_state(std::string_view account_pickle, std::vector<SessionRow> rows,
                                                PickleKey key, Random& random = system_random());

std::string pickle_account(const Account& account, PickleKey key);

// The device's sessions as a compact JSON array of pickles, newest first;
// nothing when the state has no entry for the device.
std::optional<std::string> pickle_sessions(const E2eeState& state, std::string_view identity_key, PickleKey key);

}  // namespace lumbrio::e2ee
