// The account box's person-facing texts and log lines, in one place.
#pragma once

#include <string_view>

namespace lumbrio::park {

// The braces take the minimum length, so this text has to go through the formatter with one
// argument before it is shown.
inline constexpr std::string_view PASSWORD_TOO_SHORT_TEXT = "şifre en az {} karakter olmalı";
inline constexpr std::string_view KEY_FAILED_TEXT = "anahtar türetilemedi: {}";
// The sealed box tests spell out this text and the next two in full, so a change of wording has to
// be made there as well.
inline constexpr std::string_view BOX_TOO_LARGE_TEXT = "hesap kutusu çok büyük";
inline constexpr std::string_view BOX_DAMAGED_TEXT = "hesap kutusu bozuk";
// Names both causes because a failed authentication cannot tell a wrong password from altered
// bytes.
inline constexpr std::string_view BOX_NOT_OPENED_TEXT = "hesap kutusu açılamadı (şifre yanlış ya da kutu bozuk)";

inline constexpr std::string_view MUST_BE_ONLINE_TEXT = "çıkış yapmak için sunucuya bağlı olmalısın";
inline constexpr std::string_view INVALID_PATH_TEXT = "geçersiz yol";
inline constexpr std::string_view SAVED_FILES_OVER_LOG = "Kayıtlı Mesajlar dosyaları sınırı aştı; bazı dosyalar kutuya konmadı";
inline constexpr std::string_view LOGGED_OUT_LOG = "çıkış yapıldı; uygulama yeniden açılıyor";

inline constexpr std::string_view QUERY_MISSING_TEXT = "kullanıcı adını veya ID'ni yazmalısın";
inline constexpr std::string_view ACCOUNT_PRESENT_TEXT = "bu bilgisayarda zaten bir hesap açık";
// Speaks of a download that came up short, unlike BOX_DAMAGED_TEXT, which is about the box's own
// bytes.
inline constexpr std::string_view BOX_INCOMPLETE_TEXT = "hesap kutusu eksik indi";
inline constexpr std::string_view BOX_OF_OTHER_ACCOUNT_TEXT = "hesap kutusu bu hesaba ait değil";
inline constexpr std::string_view LOGGED_IN_LOG = "giriş: hesap kutusu açıldı; uygulama yeniden açılıyor";

// The credential store's own text when the program was given none.
inline constexpr std::string_view NO_CREDENTIALS_TEXT = "anahtarlık açılamadı";

}  // namespace lumbrio::park
