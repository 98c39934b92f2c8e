// One-time and fallback keys as this device publishes them: re-keyed to
// 64-bit ids, signed with the account's signing key, and the top-up rule.
#pragma once

#include "e2ee/account.h"
#include "e2ee/e2ee_error.h"
#include "base/random.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "proto/keys.h"

namespace lumbrio::e2ee {

inline constexpr unsigned OTK_TARGET = 50;
inline constexpr unsigned OTK_MAX_PER_CALL = 50;
inline constexpr unsigned OTK_MIN_BATCH = 25;
inline constexpr std::string_view OTK_SIGNATURE_LABEL = "kelvarossa-otk-v1";
inline constexpr std::string_view FALLBACK_KEY_ID_PREFIX = "fb_";

using SignedOneTimeKey = proto::SignedOneTimeKey;

struct KeyBatch {
  std::vector<SignedOneTimeKey> keys;  // order carries no meaning
  std::optional<SignedOneTimeKey> fallback_key;

  bool empty() const noexcept { return keys.empty() && !fallback_key; }
};

// Base64 of the id as eight bytes, most significant first (11 characters).
std::string one_time_key_id(std::uint64_t id);
// What a key's signature covers: label, key id (with "fb_" for a fallback
// key), key, joined by line feeds.
std::string otk_signed_text(std::string_view key_id, std::string_view key);

// min(count, OTK_MAX_PER_CALL) signed one-time keys, unpublished ones first
// and new ones for the rest, and with `with_fallback` a new fallback key (an
// unpublished one is offered again). Nothing is marked published here: the
// caller saves the account, uploads, and only once the server has accepted
// runs `Account::mark_keys_published`, so keys the server never got are offered again
// instead of crowding out, under libolm's cap, the keys it does hold. Marking
// also covers unpublished keys beyond the count, which the server then never
// holds: they are never claimed and libolm drops them in time.
KeyBatch generate_one_time_keys(Account& account, unsigned count, bool with_fallback,
                                Random& random = system_random());

// How many keys a top-up uploads when the server reports `remaining`: 0 while
// more than OTK_TARGET - OTK_MIN_BATCH remain.
unsigned otk_top_up_count(std::uint32_t remaining) noexcept;

// A claimed key's signature under the device's signing key.
Result<void, E2eeError> verify_one_time_key(std::string_view signing_key, const SignedOneTimeKey& key);

}  // namespace lumbrio::e2ee
