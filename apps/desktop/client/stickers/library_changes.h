// The user's edits of the stored sticker library (library_edits.h), each one
// load-change-save under the library lock; the files of removed stickers go
// inside it, before the save. Each gives the library as saved.
#pragma once

#include "apps/desktop/client/stickers/stickers.h"
#include "apps/desktop/store/sticker_library.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace lumbrio::client::stickers {

boost::asio::awaitable<Result<store::Lib>> remove_stored_sticker(StickerStates states, std::string id);
boost::asio::awaitable<Result<store::Lib>> favorite_sticker(StickerStates states, std::string id, bool on);
boost::asio::awaitable<Result<store::Lib>> rename_sticker(StickerStates states, std::string id, std::string name);
boost::asio::awaitable<Result<store::Lib>> delete_pack(StickerStates states, std::string id);

}  // namespace lumbrio::client::stickers
