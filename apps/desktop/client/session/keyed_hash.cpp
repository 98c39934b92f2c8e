// SipHash-2-4 through libsodium, under a key drawn from the system source.
#include "apps/desktop/client/session/keyed_hash.h"

#include "base/random.h"

#include <sodium.h>

#include <cstring>

namespace lumbrio::client {

// Hashes text and 64-bit ids with libsodium's short hash under a key each object draws once, when
// constructed. The integer overload feeds its bytes to the text overload, so both share one path.
static_assert(crypto_shorthash_KEYBYTES == 16 && crypto_shorthash_BYTES == 8);

// Copies of a hasher keep its key, so a copied container still finds its entries.
KeyedHash::KeyedHash() { system_random().fill(key_); }

std::size_t KeyedHash::operator()(std::string_view text) const noexcept {
  unsigned char out[crypto_shorthash_BYTES];
  crypto_shorthash(out, reinterpret_cast<const unsigned char*>(text.data()), text.size(), key_.data());
  std::uint64_t h = 0;
  std::memcpy(&h, out, sizeof h);
  return static_cast<std::size_t>(h);
}

std::size_t KeyedHash::operator()(std::uint64_t value) const noexcept {
  unsigned char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  return (*this)(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

}  // namespace lumbrio::client
