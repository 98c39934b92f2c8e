// The process-wide language flag.
#include "apps/desktop/client/messaging/ui_language.h"

#include <atomic>

namespace lumbrio::client {
namespace {

// Relaxed order is enough in both functions below: the flag stands alone and publishes no other
// data to its readers.
std::atomic<bool> ENGLISH_UI{false};

}  // namespace

bool english_ui() noexcept { return ENGLISH_UI.load(std::memory_order_relaxed); }

void set_english_ui(bool english) noexcept { ENGLISH_UI.store(english, std::memory_order_relaxed); }

}  // namespace lumbrio::client
