// The texts of stories that reach a person or a log.
#pragma once

#include <string_view>

namespace lumbrio::client::stories {

// Keeps the Turkish wording for stories in compile-time constants that need no allocation and can
// be used wherever the header is included.
inline constexpr std::string_view NO_AUDIENCE_TEXT =
    "hikayeni görecek kimse yok (önce birileriyle sohbet et ya da gizlilik ayarını değiştir)";
// The 30 MB is plain text here, so a new size limit has to be written in by hand.
inline constexpr std::string_view STORY_TOO_BIG_TEXT = "hikaye en fazla 30 MB olabilir";
inline constexpr std::string_view NOT_PHOTO_OR_VIDEO_TEXT = "hikayede yalnızca fotoğraf veya video paylaşılabilir";
inline constexpr std::string_view EMPTY_STORY_TEXT = "boş hikaye";
inline constexpr std::string_view NO_STORY_TEXT = "hikaye yok";
inline constexpr std::string_view TEXT_STORY_TEXT = "yazı hikayesi";
inline constexpr std::string_view NOT_DOWNLOADED_TEXT = "hikaye henüz inmedi";
// The {} is a placeholder for one argument.
inline constexpr std::string_view DOWNLOAD_FAILED_LOG = "hikaye indirilemedi: {}";
inline constexpr std::string_view FILE_NOT_REMOVED_LOG = "hikaye dosyası silinemedi: {}";

}  // namespace lumbrio::client::stories
