// The text work on a fetched page: the page as UTF-8 text, cut for
// examination, and the white space of the values taken from it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumbrio::client::plans {

// The first bytes of the page examined for meta tags and the title.
inline constexpr std::size_t EXAMINED_BYTES = 600'000;

// The body as UTF-8, every ill-formed sequence replaced by U+FFFD (no other
// character set is honoured), cut to at most `max_bytes` on a character
// boundary.
std::string page_text(std::string_view body, std::size_t max_bytes = EXAMINED_BYTES);

// Runs of Unicode white space become one space; none is left at either end.
std::string collapse_white_space(std::string_view text);

}  // namespace lumbrio::client::plans
