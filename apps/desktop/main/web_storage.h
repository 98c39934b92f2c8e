// The web view's own storage (local storage, service data) lives in the
// user's state folder, never inside the accounts' root, where a profile
// folder may bear any name.
#pragma once

#include "base/result.h"

#include <filesystem>

namespace lumbrio::desktop {

// $XDG_STATE_HOME (absolute), else ~/.local/state, then
// com.kelvarossa.desktop/webview.
Result<std::filesystem::path> web_storage_dir();

}  // namespace lumbrio::desktop
