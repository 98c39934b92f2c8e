// The process-wide language of the texts the back end writes: Turkish unless
// the language file or the language command asks for English.
#pragma once

#include <atomic>

namespace lumbrio {

inline std::atomic<bool> ENGLISH_UI{false};

}  // namespace lumbrio
