// The texts of the people target.
#pragma once

#include <string_view>

namespace lumbrio::client::people::texts {

// Tests compare some of these texts literally, among them this one and NO_PHOTO, so a new wording
// has to be changed there as well.
inline constexpr std::string_view EMPTY_NAME = "ad boş olamaz";
inline constexpr std::string_view NO_PHOTO = "profil fotoğrafı yok";
inline constexpr std::string_view NO_CONTACT = "kişi yok";
inline constexpr std::string_view GROUP_NOT_BLOCKABLE = "grup engellenemez; gruptan çıkabilirsin";

// Log prefixes; the reason follows.
inline constexpr std::string_view CONTACT_SKIPPED = "sohbet kaydı okunamadı, atlandı: {}";
// The `{}` takes the reason, so a format call needs exactly one argument.
inline constexpr std::string_view SETTINGS_UNREADABLE = "ayarlar okunamadı: {}";
// profiles_test.cpp looks for this wording in the log, once with a reason and once as the bare
// prefix.
inline constexpr std::string_view OWN_PHOTO_NOT_REFRESHED = "profil fotoğrafı yenilenemedi: {}";
inline constexpr std::string_view CONTACT_PHOTO_NOT_DOWNLOADED = "profil fotoğrafı indirilemedi: {}";
inline constexpr std::string_view GROUP_PHOTO_NOT_DOWNLOADED = "grup fotoğrafı indirilemedi: {}";
inline constexpr std::string_view TOKEN_NOT_ROTATED = "durum anahtarı yenilenemedi: {}";
inline constexpr std::string_view PRIVACY_NOT_APPLIED = "gizlilik değişikliği uygulanamadı: {}";

}  // namespace lumbrio::client::people::texts
