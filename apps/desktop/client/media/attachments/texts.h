// The refusals of sending and reading attachments.
#pragma once

#include <string_view>

namespace lumbrio::client::texts {

inline constexpr std::string_view VOICE_TOO_LONG = "sesli mesaj çok uzun";
inline constexpr std::string_view ONCE_ONLY_PHOTO_VIDEO = "tek gösterim yalnızca fotoğraf ve videoda kullanılabilir";
inline constexpr std::string_view NOT_DOWNLOADED = "dosya henüz indirilmedi";
inline constexpr std::string_view ONCE_OPENS_ONLY_ONCE = "tek gösterimlik fotoğraf yalnızca bir kez açılabilir";

}  // namespace lumbrio::client::texts
