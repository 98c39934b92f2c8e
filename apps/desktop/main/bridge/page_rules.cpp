/*
 * Decides by comparing labels and keeps no state. Invoking is narrowed only for the kamera label,
 * which is refused a null command, while an event passes only if sender, receiver and name match
 * one of two routes.
 */
#include "apps/desktop/main/bridge/page_rules.h"

namespace lumbrio::bridge {

bool page_may_invoke(std::string_view label, const Command* command) noexcept {
  return label != KAMERA_PAGE_LABEL || (command && command->kamera_page);
}

bool page_may_emit(std::string_view from, std::string_view to, std::string_view event) noexcept {
  if (from == MAIN_PAGE_LABEL) return to == KAMERA_PAGE_LABEL && event == TO_KAMERA_EVENT;
  if (from == KAMERA_PAGE_LABEL) return to == MAIN_PAGE_LABEL && event == FROM_KAMERA_EVENT;
  return false;
}

}  // namespace lumbrio::bridge
