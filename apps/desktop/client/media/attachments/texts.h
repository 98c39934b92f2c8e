// The refusals of sending, reading and opening attachments.
#pragma once

#include <string_view>

namespace lumbrio::client::texts {

inline constexpr std::string_view VOICE_TOO_LONG = "sesli mesaj çok uzun";
inline constexpr std::string_view ONCE_ONLY_PHOTO_VIDEO = "tek gösterim yalnızca fotoğraf ve videoda kullanılabilir";
inline constexpr std::string_view NOT_DOWNLOADED = "dosya henüz indirilmedi";
inline constexpr std::string_view ONCE_OPENS_ONLY_ONCE = "tek gösterimlik fotoğraf yalnızca bir kez açılabilir";
// plain_copy_test.cpp compares the error of a refused copy with this sentence letter for letter,
// so the wording has to change in both places together.
inline constexpr std::string_view OPEN_REFUSED =
    "güvenliğin için bu tür dosyalar doğrudan açılmaz; önce kaydet ve kaynağından eminsen kendin aç";

}  // namespace lumbrio::client::texts
