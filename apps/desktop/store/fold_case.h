// Case folding for message search, Turkish-aware: the dotted and the dotless i
// in either case fold to the same letter, so a query in any of them finds all.
#pragma once

#include <string>
#include <string_view>

namespace lumbrio::store {

// "I", "İ" and "ı" become "i"; below U+00C0 only A-Z are lowered; from U+00C0
// on, every character takes its full Unicode lower case without U+0307
// (combining dot above), which thus vanishes from the output altogether.
// Ill-formed UTF-8 bytes are copied unchanged.
std::string fold_case_tr(std::string_view text);

}  // namespace lumbrio::store
