// The source of random bytes for keys and Olm steps, behind an interface so
// tests can make runs repeatable.
#pragma once

#include <cstdint>
#include <span>

namespace lumbrio {

class Random {
 public:
  virtual ~Random() = default;
  virtual void fill(std::span<std::uint8_t> out) = 0;
};

// The system source (libsodium's randombytes_buf); lives for the whole process.
Random& system_random();

}  // namespace lumbrio
