// The process-wide random source over libsodium.
#include "e2ee/random.h"

#include <sodium.h>

#include <stdexcept>

namespace lumbrio::e2ee {
namespace {

// Fills buffers from libsodium through one shared instance, built on the first system_random()
// call. If sodium_init fails the constructor throws, and the next call tries again.
class SodiumRandom final : public Random {
 public:
  SodiumRandom() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  }
  void fill(std::span<std::uint8_t> out) override {
    if (!out.empty()) randombytes_buf(out.data(), out.size());
  }
};

}  // namespace

Random& system_random() {
  static SodiumRandom random;
  return random;
}

}  // namespace lumbrio::e2ee
