// An exclusive lock on a file (flock), held while the returned descriptor is
// open. Each call opens the file anew, so two holders in one process exclude
// each other as two processes do.
#pragma once

#include "base/unique_fd.h"

#include <chrono>
#include <filesystem>
#include <optional>

namespace lumbrio {

// The file (created 0600, never through a link) opened and locked; none when
// it cannot be opened or another holder keeps the lock through all of
// `wait`, with errno telling which (EWOULDBLOCK for the latter).
std::optional<UniqueFd> lock_file(const std::filesystem::path& file, std::chrono::milliseconds wait);

}  // namespace lumbrio
