// libsodium must be initialised once before its generators and fastest
// implementations are used; every entry point of the store calls this.
#pragma once

namespace lumbrio::store {

void ensure_sodium();

}  // namespace lumbrio::store
