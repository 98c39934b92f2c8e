// After an account box was installed: attachments marked as downloaded whose
// file did not come along (or whose id names no file) are marked as not
// downloaded again, so they can be fetched anew.
#pragma once

#include "apps/desktop/store/store.h"

#include <filesystem>

namespace lumbrio::client::media {

// Blocking; store errors only end or skip parts of the scan. Emits nothing.
void scan_missing_files(store::Store& store, const std::filesystem::path& account_dir);

}  // namespace lumbrio::client::media
