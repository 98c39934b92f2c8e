// libsodium's randombytes as the process-wide random source.
#include "apps/desktop/store/random_source.h"

#include "apps/desktop/store/sodium_ready.h"

#include <sodium.h>

namespace lumbrio::store {
namespace {

class SodiumRandom final : public RandomSource {
 public:
  void fill(std::span<std::uint8_t> out) override { randombytes_buf(out.data(), out.size()); }
};

}  // namespace

RandomSource& system_random() {
  ensure_sodium();
  static SodiumRandom random;
  return random;
}

}  // namespace lumbrio::store
