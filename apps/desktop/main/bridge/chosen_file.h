// Files the user picked on disk: read whole for a command under its size
// limit, and written where a save dialog pointed. Only paths handed over in
// this run pass (`HandedPaths`); failures carry the system's own
// description. Blocking.
#pragma once

#include "apps/desktop/main/bridge/handed_paths.h"
#include "base/result.h"
#include "base/secret_bytes.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace lumbrio::bridge {

struct FileLimits {
  std::uint64_t max_bytes;
  std::string_view too_big;  // the refusal of a larger file
  std::string_view folder;   // the refusal of a folder; empty: the system's text
};

// The metadata of the opened file decides, and the read stops past the limit,
// so a file that grows meanwhile (or a device without end) is refused too.
Result<SecretBytes> read_chosen_file(const HandedPaths& handed, const std::string& path, const FileLimits& limits);

// Creates the file (as any saved document, under the user's umask) or replaces its content.
Result<void> write_chosen_file(const HandedPaths& handed, const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace lumbrio::bridge
