// The texts of sealed files, images, blobs and the files folder that reach a
// person or a log.
#pragma once

#include <string_view>

namespace lumbrio::client::media {

inline constexpr std::string_view FILE_TOO_BIG_MB = "dosya çok büyük (en fazla {} MB)";
inline constexpr std::string_view ENCRYPTION_FAILED = "şifreleme başarısız";
inline constexpr std::string_view FILE_TAMPERED = "dosya bozuk veya değiştirilmiş";
inline constexpr std::string_view BAD_FILE_KEY = "geçersiz dosya anahtarı";
inline constexpr std::string_view FILE_NOT_OPENED = "dosya çözülemedi";
inline constexpr std::string_view BAD_FILE_REF = "geçersiz dosya bilgisi";
inline constexpr std::string_view IMAGE_TOO_BIG = "görsel çok büyük";
inline constexpr std::string_view GIF_TOO_BIG_MB = "hareketli profil fotoğrafı (GIF) en fazla {} MB olabilir";
inline constexpr std::string_view GIF_NOT_OPENED = "GIF açılamadı";
inline constexpr std::string_view NOT_AN_IMAGE = "bu dosya bir görsel değil veya desteklenmiyor";
inline constexpr std::string_view IMAGE_NOT_OPENED = "görsel açılamadı";

inline constexpr std::string_view EMPTY_FILE = "boş dosya";
inline constexpr std::string_view UNEXPECTED_ANSWER = "beklenmeyen yanıt";
inline constexpr std::string_view DOWNLOAD_TOO_BIG = "dosya çok büyük";
inline constexpr std::string_view DOWNLOAD_CUT_SHORT = "indirme yarıda kesildi";

inline constexpr std::string_view NO_FILE = "dosya yok";

}  // namespace lumbrio::client::media
