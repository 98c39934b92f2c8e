// The device's own Olm account: its Ed25519 signing and Curve25519 identity
// keys, its one-time keys and its fallback key, over libolm.
#pragma once

#include "e2ee/e2ee_error.h"
#include "e2ee/pickle_key.h"
#include "base/random.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct OlmAccount;

namespace lumbrio::e2ee {

class Session;

class Account {
 public:
  // A public Curve25519 key the account made, with libolm's key id.
  struct PublicKey {
    std::uint32_t id = 0;
    std::string key;  // unpadded base64, 43 characters
  };

  // A new identity: signing and identity key pairs, no one-time or fallback keys.
  static Account create(Random& random = system_random());
  static Result<Account, E2eeError> unpickle(std::string_view pickle, PickleKey key);

  std::string pickle(PickleKey key) const;

  // Public keys as unpadded base64 (43 characters each).
  const std::string& identity_key() const noexcept { return identity_key_; }
  const std::string& signing_key() const noexcept { return signing_key_; }

  // Ed25519 signature over `message`, unpadded base64 (86 characters).
  std::string sign(std::span<const std::uint8_t> message) const;
  std::string sign(std::string_view message) const;

  // libolm keeps at most 100 one-time keys; making more drops the oldest.
  void generate_one_time_keys(std::size_t count, Random& random);
  // The current fallback key becomes the previous one; the older one is forgotten.
  void generate_fallback_key(Random& random);

  std::vector<PublicKey> unpublished_one_time_keys() const;
  std::optional<PublicKey> unpublished_fallback_key() const;
  // Marks every one-time key and the fallback key as published.
  void mark_keys_published();

  // Drops the one-time key an inbound session was made from; false when the
  // session used none (it came through the fallback key).
  bool remove_one_time_keys(const Session& session);

  OlmAccount* olm() const noexcept { return account_.get(); }

 private:
  struct Free {
    void operator()(OlmAccount* account) const noexcept;
  };
  using Handle = std::unique_ptr<OlmAccount, Free>;

  explicit Account(Handle account);
  static Handle allocate();

  Handle account_;
  std::string identity_key_;
  std::string signing_key_;
};

}  // namespace lumbrio::e2ee
