// The incoming target's texts for people and its log lines, in one place.
#pragma once

#include "base/ui_text.h"

#include <string_view>

namespace lumbrio::client::incoming::texts {

// Text holds a Turkish and an English wording; the plain string_view lines after it are Turkish
// only. Each {} in them is a slot for the caller's value.
inline constexpr Text NEW_MESSAGE{"Yeni mesaj", "New message"};
inline constexpr std::string_view PAYLOAD_UNREADABLE = "çözülen içerik okunamadı: {}";
inline constexpr std::string_view PAYLOAD_UNREADABLE_LOG = "çözülen içerik okunamadı ({} bayt)";
// Two slots whose order matters: first the number of envelopes, then the reason.
inline constexpr std::string_view BATCH_NOT_SAVED = "{} zarfın kaydı yazılamadı, oturumlar kayıtlı hâline döndü: {}";
inline constexpr std::string_view OLM_NOT_RESTORED = "oturumlar kayıtlı hâline döndürülemedi: {}";
inline constexpr std::string_view LEFT_GROUP = "gizlilik: {} beni gruba ekleyemez, gruptan çıkıldı";
inline constexpr std::string_view FETCH_FAILED = "fotoğraf indirilemedi: {}";
inline constexpr std::string_view SESSION_REPAIRED = "{}: oturum onarıldı";
// Both slots stand before the colon, so they name whom the line is about, not a reason.
inline constexpr std::string_view RESET_THROTTLED = "{} / {}: oturum onarımı az önce yeniden gönderim başlattı, yok sayıldı";

}  // namespace lumbrio::client::incoming::texts
