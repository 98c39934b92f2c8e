// The process-wide language and app-lock flags: Turkish, unlocked by default.
#include "base/ui_text.h"

namespace lumbrio {

std::atomic<bool> ENGLISH_UI{false};
std::atomic<bool> APP_LOCKED{false};

void set_english_ui(bool english) noexcept { ENGLISH_UI.store(english, std::memory_order_relaxed); }

}  // namespace lumbrio
