// The tray icon's two-item menu and what its items and clicks do.
#pragma once

#include "apps/desktop/main/shell.h"

#include <string_view>

namespace lumbrio::desktop {

inline constexpr std::string_view TRAY_ICON_ID = "ana";
inline constexpr std::string_view TRAY_OPEN_ITEM = "ac";
inline constexpr std::string_view TRAY_QUIT_ITEM = "cik";

// "ac" and "cik", captioned in the current language.
TrayMenu tray_menu();

// "cik" ends the program with code 0, "ac" shows the main window, any other id nothing.
void on_tray_menu_event(Shell& shell, std::string_view item);

// A left click shows the main window; the menu opens on a right click by itself.
void on_tray_icon_event(Shell& shell, TrayClick click);

}  // namespace lumbrio::desktop
