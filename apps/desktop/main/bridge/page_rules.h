// What each page may reach. The main window's page runs every command; the
// kamera window's page draws the call the main window hands it and only
// shapes its own window, so it gets the commands the table marks for it
// (those of its window and the avatars it draws) and nothing else of the account. Events between the pages pass only as the call window's two:
// "kamera-ana" from the main window to it, "kamera-pencere" back.
#pragma once

#include "apps/desktop/main/bridge/command_table.h"

#include <string_view>

namespace lumbrio::bridge {

inline constexpr std::string_view MAIN_PAGE_LABEL = "main";
inline constexpr std::string_view KAMERA_PAGE_LABEL = "kamera";
inline constexpr std::string_view TO_KAMERA_EVENT = "kamera-ana";
inline constexpr std::string_view FROM_KAMERA_EVENT = "kamera-pencere";

// `label`: the calling page's ("main" or "kamera"); `command`: none for a
// name the table does not hold.
bool page_may_invoke(std::string_view label, const Command* command) noexcept;
// A page's event for the pages labelled `to`.
bool page_may_emit(std::string_view from, std::string_view to, std::string_view event) noexcept;

}  // namespace lumbrio::bridge
