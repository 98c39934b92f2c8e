// Stickers the user adds from an image or from a received picture, and a
// library sticker's image opened for showing. The header values come already read: none stands for a header
// that is absent or unreadable.
#pragma once

#include "apps/desktop/client/stickers/stickers.h"
#include "apps/desktop/store/sticker_library.h"
#include "base/result.h"
#include "base/secret_bytes.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace lumbrio::client::stickers {

inline constexpr std::size_t MAX_STICKER_BYTES = 2'097'152;
inline constexpr std::size_t MAX_GIF_BYTES = 12'582'912;
inline constexpr std::string_view DEFAULT_TARGET = "fav";
inline constexpr std::string_view DEFAULT_FILE_NAME = "cikartma.png";

// The four image types a sticker may have.
bool is_sticker_type(std::string_view mime);

// The opened image of a library sticker ("çıkartma yok", the file's or the
// opening's error).
boost::asio::awaitable<Result<SecretBytes>> sticker_data(Client& client, std::string sticker_id);

// Seals `body` (limits checked first; the type comes from the name's
// extension alone), writes its file and adds it where `target` says; the
// library's view. Nothing is left behind when it fails.
boost::asio::awaitable<Result<store::StickerLibraryView>> sticker_add(StickerStates states,
                                                                      std::span<const std::uint8_t> body,
                                                                      std::optional<std::string> target,
                                                                      std::optional<std::string> file_name);

// A downloaded picture of a stored message kept as a sticker where `target`
// says: its sealed file copied as it is (the key material stays the
// attachment's), uploaded afresh on its first send. "mesaj yok", "dosya yok",
// "önce dosyanın inmesini bekle", "yalnızca görseller çıkartma olabilir", the
// library's refusals; nothing is left behind when it fails.
boost::asio::awaitable<Result<store::StickerLibraryView>> save_from_message(StickerStates states,
                                                                            std::string message_id,
                                                                            std::string target);

}  // namespace lumbrio::client::stickers
