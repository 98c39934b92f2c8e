// Sharing a sticker pack into a conversation as a "pack" message, and
// installing a shared pack from a stored one. An installed pack keeps the
// sharer's id in `shared`: a later install of it replaces only packs carrying
// that shared id, never a pack the user made.
#pragma once

#include "apps/desktop/client/messaging/message_view.h"
#include "apps/desktop/client/stickers/stickers.h"
#include "apps/desktop/store/sticker_library.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <string>

namespace lumbrio::client::stickers {

inline constexpr std::uint64_t MAX_SHARED_STICKER_BYTES = 12'582'912;

// Uploads what needs it, stores the pack message and queues it; its view.
boost::asio::awaitable<Result<messaging::MessageView>> pack_share(StickerStates states, std::string conv,
                                                                  std::string pack_id);

// Downloads and checks every sticker of the stored pack message, keeps the
// ciphertexts as sticker files and puts the pack at the end of the library;
// the library's view. A failure leaves no file and no change behind.
boost::asio::awaitable<Result<store::StickerLibraryView>> pack_install(StickerStates states, std::string message_id);

}  // namespace lumbrio::client::stickers
