// The device layer's person-facing texts, in one place.
#pragma once

#include <string_view>

namespace lumbrio::client {

inline constexpr std::string_view UNKNOWN_SENDER_TEXT = "gönderen cihaz bilinmiyor";
inline constexpr std::string_view NO_REACHABLE_DEVICE_TEXT = "alıcının erişilebilir cihazı yok";

}  // namespace lumbrio::client
