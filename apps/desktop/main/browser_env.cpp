// The web engine's environment.
#include "apps/desktop/main/browser_env.h"

#include <unistd.h>

#include <cstdlib>

namespace lumbrio::desktop {

std::string browser_flags(bool running_as_root) {
  std::string flags = "--autoplay-policy=no-user-gesture-required";
  if (running_as_root) flags += " --no-sandbox";
  return flags;
}

bool prepare_browser_environment(bool devtools_build) {
  const bool root = ::geteuid() == 0;
  ::setenv(BROWSER_FLAGS_VARIABLE, browser_flags(root).c_str(), 1);
  if (!devtools_build) ::unsetenv(REMOTE_DEBUGGING_VARIABLE);
  return root;
}

}  // namespace lumbrio::desktop
