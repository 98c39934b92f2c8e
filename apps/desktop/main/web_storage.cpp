// Where the web view keeps its storage.
#include "apps/desktop/main/web_storage.h"

#include "apps/desktop/main/app_identity.h"

#include <cstdlib>
#include <string>

namespace lumbrio::desktop {

// Builds the path without creating it; an empty or relative XDG_STATE_HOME counts as unset and
// HOME is tried under the same rule, so the result never depends on the working folder.
Result<std::filesystem::path> web_storage_dir() {
  std::filesystem::path state;
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/') {
    state = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
    state = std::filesystem::path(home) / ".local" / "state";
  } else {
    return fail("durum klasörü bulunamadı");
  }
  return state / std::string(APP_IDENTIFIER) / "webview";
}

}  // namespace lumbrio::desktop
