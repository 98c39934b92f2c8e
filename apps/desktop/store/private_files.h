// Files and folders of a profile, created private to the user (folders 0700,
// files 0600), with the file system's error turned into a result.
#pragma once

#include "apps/desktop/store/secret.h"
#include "base/result.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace lumbrio::store {

// "{path}: {the system's text for err}".
Error io_error(const std::filesystem::path& path, int err);

// Creates the folder and any missing parents, each new one 0700.
Result<void> create_private_dirs(const std::filesystem::path& dir);

// Writes the whole file, replacing an existing one, as 0600.
Result<void> write_private_file(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

// The whole file, in a buffer that zeroes itself.
Result<SecretBytes> read_secret_file(const std::filesystem::path& file);

}  // namespace lumbrio::store
