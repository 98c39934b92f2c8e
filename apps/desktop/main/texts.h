// What start-up and setup tell a person or write to the log.
#pragma once

#include <string_view>

namespace lumbrio::desktop::texts {

inline constexpr std::string_view STARTED = "Lumbrio {} başladı";
inline constexpr std::string_view DATA_DIR_FAILED = "veri klasörü oluşturulamadı: {}";
inline constexpr std::string_view DATA_DIR_EMPTY = "boş yol";
inline constexpr std::string_view APP_START_FAILED = "uygulama başlatılamadı: {}";
inline constexpr std::string_view SETUP_FAILED = "Failed to setup app: {}";
inline constexpr std::string_view WINDOW_TITLE = "Lumbrio";
inline constexpr std::string_view PROFILE_WINDOW_TITLE = "Lumbrio — {}";

}  // namespace lumbrio::desktop::texts
