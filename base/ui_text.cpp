// The language flag, Turkish by default.
#include "base/ui_text.h"

namespace lumbrio {

std::atomic<bool> ENGLISH_UI{false};

void set_english_ui(bool english) noexcept { ENGLISH_UI.store(english, std::memory_order_relaxed); }

}  // namespace lumbrio
