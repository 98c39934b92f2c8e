// One-time libsodium initialisation; a failure there leaves no safe way on.
#include "apps/desktop/store/sodium_ready.h"

#include <sodium.h>

#include <cstdlib>

namespace lumbrio::store {

void ensure_sodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) std::abort();
}

}  // namespace lumbrio::store
