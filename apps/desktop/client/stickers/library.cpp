/*
 * Loads and changes the stored sticker library and handles the sealed files beside it. Each change
 * goes through change_library, which reloads the library under the lock, so callers pass an edit
 * and not a library they loaded earlier. The file helpers take no lock and derive the path from
 * the sticker id, which can itself fail.
 */
#include "apps/desktop/client/stickers/library.h"

#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/private_files.h"

namespace lumbrio::client::stickers {

namespace asio = boost::asio;

// Takes no lock, so the result may be outdated by the time the caller uses it; a decision that
// leads to a write is made again inside change_library.
asio::awaitable<Result<store::Lib>> read_library(Client& client) {
  co_return co_await net::run_blocking(client.blocking, [&] { return store::load_sticker_library(*client.store); });
}

asio::awaitable<Result<store::Lib>> change_library(StickerStates states, LibraryChange change) {
  Client& client = states.client();
  // Held until the coroutine ends, past the save: two changes that loaded the same library would
  // otherwise each save their own copy, and the later save would lose the earlier edit.
  const auto held = co_await states.stickers.library_lock.lock();
  co_return co_await net::run_blocking(client.blocking, [&]() -> Result<store::Lib> {
    auto library = store::load_sticker_library(*client.store);
    if (!library) return library.error();
    // A refused change returns before the save, so a half-edited library is dropped with this
    // local copy.
    if (auto changed = change(*library); !changed) return changed.error();
    if (auto saved = store::save_sticker_library(*client.store, *library); !saved) return saved.error();
    return library;
  });
}

Result<SecretBytes> read_sticker_file(const std::filesystem::path& account_dir, std::string_view sticker_id) {
  auto path = media::sticker_file_path(account_dir, sticker_id);
  if (!path) return path.error();
  return store::read_secret_file(*path);
}

Result<void> write_sticker_file(const std::filesystem::path& account_dir, std::string_view sticker_id,
                                std::span<const std::uint8_t> sealed) {
  auto path = media::sticker_file_path(account_dir, sticker_id);
  if (!path) return path.error();
  return media::replace_file(*path, sealed);
}

bool sticker_file_exists(const std::filesystem::path& account_dir, std::string_view sticker_id) {
  auto path = media::sticker_file_path(account_dir, sticker_id);
  std::error_code ignored;
  // An id that gives no path and a file that cannot be examined both count as absent; the
  // error_code overload reports failures without throwing.
  return path && std::filesystem::is_regular_file(*path, ignored);
}

void remove_sticker_files(const std::filesystem::path& account_dir, const std::vector<std::string>& sticker_ids) {
  for (const auto& id : sticker_ids) {
    auto path = media::sticker_file_path(account_dir, id);
    std::error_code ignored;
    // One id without a path or one failed removal does not stop the rest.
    if (path) std::filesystem::remove(*path, ignored);
  }
}

}  // namespace lumbrio::client::stickers
