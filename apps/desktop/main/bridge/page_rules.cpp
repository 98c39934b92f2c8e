#include "apps/desktop/main/bridge/page_rules.h"

#include <algorithm>
#include <array>

namespace lumbrio::bridge {
namespace {

constexpr std::array<std::string_view, 4> KAMERA_COMMANDS = {"call_window_compact", "call_window_top",
                                                             "camera_window_drag", "avatar_data"};

}  // namespace

bool page_may_invoke(std::string_view label, std::string_view command) noexcept {
  if (label != KAMERA_PAGE_LABEL) return true;
  return std::find(KAMERA_COMMANDS.begin(), KAMERA_COMMANDS.end(), command) != KAMERA_COMMANDS.end();
}

bool page_may_emit(std::string_view from, std::string_view to, std::string_view event) noexcept {
  if (from == MAIN_PAGE_LABEL) return to == KAMERA_PAGE_LABEL && event == TO_KAMERA_EVENT;
  if (from == KAMERA_PAGE_LABEL) return to == MAIN_PAGE_LABEL && event == FROM_KAMERA_EVENT;
  return false;
}

}  // namespace lumbrio::bridge
