/*
 * Wraps the in-memory edits of library_edits.h in change_library, so each runs on a freshly loaded
 * library and is saved under the lock. The callbacks capture by reference, which holds because the
 * coroutine's frame outlives the awaited change.
 */
#include "apps/desktop/client/stickers/library_changes.h"

#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/stickers/library.h"
#include "apps/desktop/client/stickers/library_edits.h"

namespace lumbrio::client::stickers {

boost::asio::awaitable<Result<store::Lib>> remove_stored_sticker(StickerStates states, std::string id) {
  const auto dir = states.client().profile_dir;
  co_return co_await change_library(states, [&](store::Lib& lib) -> Result<void> {
    remove_sticker(lib, id);
    remove_sticker_files(dir, {id});
    return {};
  });
}

boost::asio::awaitable<Result<store::Lib>> favorite_sticker(StickerStates states, std::string id, bool on) {
  co_return co_await change_library(states, [&](store::Lib& lib) -> Result<void> {
    // The edit reports nothing back, so an id that matches no sticker still ends in a save and a
    // success.
    set_favorite(lib, id, on);
    return {};
  });
}

boost::asio::awaitable<Result<store::Lib>> rename_sticker(StickerStates states, std::string id, std::string name) {
  co_return co_await change_library(states, [&](store::Lib& lib) -> Result<void> {
    rename_in_library(lib, id, name);
    return {};
  });
}

boost::asio::awaitable<Result<store::Lib>> delete_pack(StickerStates states, std::string id) {
  const auto dir = states.client().profile_dir;
  co_return co_await change_library(states, [&](store::Lib& lib) -> Result<void> {
    // remove_pack runs first, as the argument, and its ids name the files to delete; an unknown
    // pack gives an empty list and no file is touched.
    remove_sticker_files(dir, remove_pack(lib, id));
    return {};
  });
}

}  // namespace lumbrio::client::stickers
