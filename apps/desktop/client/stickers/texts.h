// The texts of sticker commands that reach a person.
#pragma once

#include "apps/desktop/client/media/texts.h"

#include <string_view>

namespace lumbrio::client::stickers {

inline constexpr std::string_view GIF_TOO_BIG_TEXT = "GIF en fazla 12 MB olabilir";
inline constexpr std::string_view STICKER_TOO_BIG_TEXT = "çıkartma en fazla 2 MB olabilir";
// Taken from the media texts, like the unreadable and too large ones below, so one refusal reads
// the same wherever it comes up.
inline constexpr std::string_view WRONG_TYPE_TEXT = media::STICKER_TYPE_TEXT;
inline constexpr std::string_view NO_CONVERSATION_TEXT = "sohbet yok";
inline constexpr std::string_view BAD_BUILTIN_TEXT = media::STICKER_UNREADABLE_TEXT;
inline constexpr std::string_view BUILTIN_TOO_BIG_TEXT = media::STICKER_TOO_LARGE_TEXT;
inline constexpr std::string_view BUILTIN_NOT_WEBP_TEXT = "çıkartma bir WebP görseli değil";
inline constexpr std::string_view NO_STICKER_TEXT = "çıkartma yok";
inline constexpr std::string_view STICKER_REMOVED_TEXT = "çıkartma silinmiş";
// The pack tests spell out this text and the next three word for word, so a change of wording here
// has to be made there too.
inline constexpr std::string_view NO_PACK_TEXT = "paket yok";
inline constexpr std::string_view EMPTY_PACK_TEXT = "paket boş";
inline constexpr std::string_view NOT_A_PACK_TEXT = "bu mesaj paket değil";
inline constexpr std::string_view PACK_TOO_BIG_TEXT = "paket çok büyük";
inline constexpr std::string_view NOT_DOWNLOADED_TEXT = "önce dosyanın inmesini bekle";
inline constexpr std::string_view NOT_A_PICTURE_TEXT = "yalnızca görseller çıkartma olabilir";

// Meant for the log. The `{}` is an fmt placeholder for one argument; a second one without an
// argument would be a format error.
inline constexpr std::string_view PACK_STICKER_LEFT_OUT_LOG = "paketin bir çıkartması alınmadı: {}";

}  // namespace lumbrio::client::stickers
