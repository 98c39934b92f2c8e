// What the store's checks answer a person.
#pragma once

#include <string_view>

namespace lumbrio::store::texts {

// Filled with the key, as the settings record names it ("micGain", "look.avatar").
inline constexpr std::string_view INVALID_SETTING = "geçersiz ayar: {}";
inline constexpr std::string_view INVALID_LOCK = "uygulama kilidi kaydı geçersiz";
inline constexpr std::string_view SETTINGS_FROM_LOCK_COPY =
    "ayar kaydı okunamadı ({}); uygulama kilidi kendi kaydından okundu";

}  // namespace lumbrio::store::texts
