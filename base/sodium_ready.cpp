// One-time libsodium initialisation; a failure there leaves no safe way on.
#include "base/sodium_ready.h"

#include <sodium.h>

#include <cstdlib>

namespace lumbrio {

void ensure_sodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) std::abort();
}

}  // namespace lumbrio
