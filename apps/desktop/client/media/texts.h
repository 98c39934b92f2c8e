// The texts of sealed files, images, blobs and the files folder that reach a
// person or a log.
#pragma once

#include <string_view>

namespace lumbrio::client::media {

inline constexpr std::string_view FILE_TOO_BIG_MB_TEXT = "dosya çok büyük (en fazla {} MB)";
inline constexpr std::string_view ENCRYPTION_FAILED_TEXT = "şifreleme başarısız";
inline constexpr std::string_view FILE_TAMPERED_TEXT = "dosya bozuk veya değiştirilmiş";
inline constexpr std::string_view BAD_FILE_KEY_TEXT = "geçersiz dosya anahtarı";
inline constexpr std::string_view FILE_NOT_OPENED_TEXT = "dosya çözülemedi";
inline constexpr std::string_view BAD_FILE_REF_TEXT = "geçersiz dosya bilgisi";
inline constexpr std::string_view IMAGE_TOO_BIG_TEXT = "görsel çok büyük";
inline constexpr std::string_view GIF_TOO_BIG_MB_TEXT = "hareketli profil fotoğrafı (GIF) en fazla {} MB olabilir";
inline constexpr std::string_view GIF_NOT_OPENED_TEXT = "GIF açılamadı";
inline constexpr std::string_view NOT_AN_IMAGE_TEXT = "bu dosya bir görsel değil veya desteklenmiyor";
inline constexpr std::string_view IMAGE_NOT_OPENED_TEXT = "görsel açılamadı";
// When libvips fails without saying why.
inline constexpr std::string_view IMAGE_NOT_PROCESSED_TEXT = "görsel işlenemedi";

inline constexpr std::string_view EMPTY_FILE_TEXT = "boş dosya";
inline constexpr std::string_view DOWNLOAD_TOO_BIG_TEXT = "dosya çok büyük";
inline constexpr std::string_view DOWNLOAD_CUT_SHORT_TEXT = "indirme yarıda kesildi";

inline constexpr std::string_view NO_FILE_TEXT = "dosya yok";

// A sticker's picture, judged by its bytes.
inline constexpr std::string_view STICKER_TYPE_TEXT = "yalnızca PNG, WebP, GIF veya JPEG";
inline constexpr std::string_view STICKER_TOO_LARGE_TEXT = "çıkartma çok büyük";
inline constexpr std::string_view STICKER_UNREADABLE_TEXT = "geçersiz çıkartma";

}  // namespace lumbrio::client::media
