// Fingerprints as iterated SHA-512 over libsodium; byte order decides every
// comparison (std::string_view compares like memcmp).
#include "e2ee/safety_number.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

namespace lumbrio::e2ee {
namespace {

// Hashes a user's joined signing keys and id into a 30-digit fingerprint, and joins two
// fingerprints into one text. Both sides get the same number only from identical bytes, so the
// label, the round count and the order of the hash inputs are part of the format. Sorting in
// join_signing_keys and combine_fingerprints removes what may differ between them: listing order
// and whose fingerprint is `own`.
void hash_text(crypto_hash_sha512_state& state, std::string_view text) {
  crypto_hash_sha512_update(&state, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

}  // namespace

std::string join_signing_keys(std::vector<std::string_view> signing_keys) {
  std::sort(signing_keys.begin(), signing_keys.end());
  std::string out;
  for (std::size_t i = 0; i < signing_keys.size(); ++i) {
    if (i > 0) out += ',';
    out += signing_keys[i];
  }
  return out;
}

std::string numeric_fingerprint(std::string_view user_id, std::string_view key_material) {
  std::array<unsigned char, crypto_hash_sha512_BYTES> digest{};
  crypto_hash_sha512_state state;
  crypto_hash_sha512_init(&state);
  hash_text(state, SAFETY_LABEL);
  hash_text(state, key_material);
  hash_text(state, user_id);
  crypto_hash_sha512_final(&state, digest.data());

  for (int round = 0; round < SAFETY_ITERATIONS; ++round) {
    // The state is initialised again in each round because final ends it; with the first hash this
    // makes SAFETY_ITERATIONS + 1 digests.
    crypto_hash_sha512_init(&state);
    crypto_hash_sha512_update(&state, digest.data(), digest.size());
    hash_text(state, key_material);
    crypto_hash_sha512_final(&state, digest.data());
  }

  std::string out;
  for (std::size_t group = 0; group < 6; ++group) {
    std::uint64_t value = 0;
    // Reads five bytes as a big-endian number: 0, 0, 1, 134, 165 is 100005, which modulo 100000
    // prints as 00005. The six groups use 30 of the 64 digest bytes.
    for (std::size_t i = 0; i < 5; ++i) value = value << 8 | digest[group * 5 + i];
    char digits[6];
    std::snprintf(digits, sizeof digits, "%05u", static_cast<unsigned>(value % 100000));
    if (group > 0) out += ' ';
    out += digits;
  }
  return out;
}

std::string combine_fingerprints(std::string_view own, std::string_view peer) {
  const auto [first, second] = own <= peer ? std::pair(own, peer) : std::pair(peer, own);
  std::string out;
  out.reserve(first.size() + second.size() + 1);
  out.append(first).append(" ").append(second);
  return out;
}

}  // namespace lumbrio::e2ee
