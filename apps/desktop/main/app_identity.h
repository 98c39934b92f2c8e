// Who the program is: its name, version and identifier, in one place.
#pragma once

#include "apps/desktop/store/app_dirs.h"

#include <string_view>

namespace lumbrio::desktop {

inline constexpr std::string_view PRODUCT_NAME = "Lumbrio";
inline constexpr std::string_view APP_VERSION = "0.13.9";
// Also the name of the root folder in the roaming application data.
inline constexpr std::string_view APP_IDENTIFIER = store::APP_ROOT_FOLDER;
inline constexpr std::string_view DEFAULT_PROFILE = "default";

}  // namespace lumbrio::desktop
