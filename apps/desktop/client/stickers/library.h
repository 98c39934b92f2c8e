// Reading and changing the account's sticker library, and the sealed files
// its items name. A change is one load-change-save under the library lock,
// done in one trip to the blocking pool.
#pragma once

#include "apps/desktop/client/stickers/stickers.h"
#include "apps/desktop/store/sticker_library.h"
#include "base/result.h"
#include "base/secret_bytes.h"

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::client::stickers {

// The stored library, for a command that only reads it.
boost::asio::awaitable<Result<store::Lib>> read_library(Client& client);

// Loads the library, applies `change` (blocking, on the pool) and saves it
// when the change succeeds; gives the library as saved. A refused change or
// a failed save leaves the stored library as it was.
using LibraryChange = std::function<Result<void>(store::Lib&)>;
boost::asio::awaitable<Result<store::Lib>> change_library(StickerStates states, LibraryChange change);

// The sealed file of a sticker id; blocking.
Result<SecretBytes> read_sticker_file(const std::filesystem::path& account_dir, std::string_view sticker_id);
// Writes a sticker's sealed file whole, folders included; blocking.
Result<void> write_sticker_file(const std::filesystem::path& account_dir, std::string_view sticker_id,
                                std::span<const std::uint8_t> sealed);
bool sticker_file_exists(const std::filesystem::path& account_dir, std::string_view sticker_id);
// Failures are ignored: what is left names nothing.
void remove_sticker_files(const std::filesystem::path& account_dir, const std::vector<std::string>& sticker_ids);

}  // namespace lumbrio::client::stickers
