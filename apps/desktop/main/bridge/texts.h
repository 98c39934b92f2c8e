// The bridge's texts. The English ones are the framework's own and reach the
// pages as they stand; the Turkish ones are this program's.
#pragma once

#include <string_view>

namespace lumbrio::bridge {

inline constexpr std::string_view NOT_FOUND_TEXT = "Command {} not found";
inline constexpr std::string_view INVALID_ARGS_TEXT = "invalid args `{}` for command `{}`: {}";
inline constexpr std::string_view MISSING_KEY_TEXT = "command {} missing required key {}";
inline constexpr std::string_view BYTES_PAYLOAD_TEXT =
    "command {} expected a value for key {} but the IPC call used a bytes payload";
inline constexpr std::string_view STATE_NOT_MANAGED_TEXT =
    "state not managed for field `{}` on command `{}`. You must call `.manage()` before using this command";

inline constexpr std::string_view ACCOUNTS_NOT_READY_TEXT = "hesaplar hazır değil";
inline constexpr std::string_view NOT_SUPPORTED_TEXT = "bu komut henüz desteklenmiyor";
inline constexpr std::string_view RAW_EXPECTED_TEXT = "ham veri bekleniyordu";
// A command the back end ended, or never ran, because the program is closing.
inline constexpr std::string_view CLOSING_TEXT = "uygulama kapanıyor";
// The kamera window's page asked for what only the main window may do.
inline constexpr std::string_view PAGE_REFUSED_TEXT = "bu pencere bu komutu kullanamaz";
inline constexpr std::string_view EVENT_REFUSED_TEXT = "bu olay bu pencereye gönderilemez";
inline constexpr std::string_view EVENT_INVALID_TEXT = "olayın içeriği geçersiz";
inline constexpr std::string_view TOO_BIG_TEXT = "dosya çok büyük (en fazla {} MB)";
// Files and photos.
inline constexpr std::string_view NO_CONVERSATION_TEXT = "sohbet yok";
inline constexpr std::string_view FOLDER_NOT_SENT_TEXT = "klasör gönderilemez";
inline constexpr std::string_view LOCAL_FILE_UNREADABLE_TEXT = "dosya okunamadı veya çok büyük";
inline constexpr std::string_view OPEN_FAILED_TEXT = "açılamadı: {}";
inline constexpr std::string_view NOT_HANDED_TEXT = "bu dosyayı seçmedin; dosyayı pencereden seç ya da pencereye bırak";
inline constexpr std::string_view FILTERS_INVALID_TEXT = "geçersiz dosya türü listesi";
inline constexpr std::string_view NO_UPLOAD_TEXT = "yükleme bulunamadı";
inline constexpr std::string_view PAST_SIZE_TEXT = "yükleme bildirilen boyutu aştı";
inline constexpr std::string_view INCOMPLETE_TEXT = "yükleme eksik";
inline constexpr std::string_view CHUNK_TOO_BIG_TEXT = "yükleme parçası çok büyük (en fazla {} MB)";
inline constexpr std::string_view HEADERS_INVALID_TEXT = "geçersiz istek başlıkları";
inline constexpr std::string_view INVALID_INVITE_TEXT = "geçersiz davet bağlantısı";

}  // namespace lumbrio::bridge
