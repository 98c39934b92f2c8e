// The real process environment.
#include "apps/desktop/main/environment.h"

#include <cstdlib>

namespace lumbrio::desktop {

// Gives a callable that reads the variable at each call and returns a copy, unaffected by later
// changes to the environment.
Environment process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
  };
}

}  // namespace lumbrio::desktop
