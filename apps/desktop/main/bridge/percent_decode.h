// Percent-decoding of texts the pages send (headers, link queries) into UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace lumbrio::bridge {

// Whether "+" stands for a blank, as in a query, or for itself.
enum class Plus { kept, blank };

// "%" and two hex digits (either case) become that byte; every other
// character, a stray "%" included, passes unchanged. The bytes are read as
// UTF-8, each invalid sequence becoming U+FFFD.
std::string percent_decode(std::string_view value, Plus plus);

}  // namespace lumbrio::bridge
