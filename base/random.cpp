// The process-wide random source over libsodium.
#include "base/random.h"

#include "base/sodium_ready.h"

#include <sodium.h>

namespace lumbrio {
namespace {

class SodiumRandom final : public Random {
 public:
  SodiumRandom() {
    ensure_sodium();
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

}  // namespace lumbrio
