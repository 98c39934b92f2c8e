// The one source of randomness of the store (nonces, master keys), behind an
// interface so that tests can make sealed output reproducible.
#pragma once

#include <cstdint>
#include <span>

namespace lumbrio::store {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual void fill(std::span<std::uint8_t> out) = 0;
};

// The operating system's cryptographically secure generator (through libsodium).
RandomSource& system_random();

}  // namespace lumbrio::store
