// The texts of the people target.
#pragma once

#include <string_view>

namespace lumbrio::client::people::texts {

// Log prefix; the reason follows.
inline constexpr std::string_view SETTINGS_UNREADABLE = "ayarlar okunamadı: {}";

}  // namespace lumbrio::client::people::texts
