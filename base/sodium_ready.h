// libsodium must be initialised once before its generators and fastest
// implementations are used; every entry point that needs it calls this.
#pragma once

namespace lumbrio {

void ensure_sodium();

}  // namespace lumbrio
