// Opening a file with the desktop's default program for its type. The
// program's opener is the desktop's own tool; tests put a recorder in its place.
#pragma once

#include "base/result.h"

#include <filesystem>
#include <functional>

namespace lumbrio::bridge {

// Returns once the opening has started; fails with the opener's error text.
using FileOpener = std::function<Result<void>(const std::filesystem::path&)>;

// xdg-open, started directly (no shell reads the path) and reaped in the background.
FileOpener desktop_file_opener();

}  // namespace lumbrio::bridge
