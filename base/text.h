// Counting, cutting and trimming UTF-8 texts by Unicode code points, and
// lowering ASCII names. Every limit that counts characters and every cut of a
// snippet goes through here, so that a cut never splits a code point.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumbrio {

// Number of code points; a stray continuation byte is not counted.
std::size_t char_count(std::string_view text) noexcept;

// The longest prefix holding at most `max_chars` code points.
std::string_view cut_chars(std::string_view text, std::size_t max_chars) noexcept;

// The longest prefix of at most `max_bytes` bytes that ends on a code-point boundary.
std::string_view cut_bytes(std::string_view text, std::size_t max_bytes) noexcept;

inline constexpr char32_t REPLACEMENT_CHAR = 0xFFFD;

// Decodes the code point starting at `pos`; returns its byte length through `len`.
// Malformed input (a bad lead byte, a truncated sequence, an overlong form, a
// surrogate, a value past U+10FFFF) decodes byte by byte as U+FFFD so nothing
// is ever skipped twice.
char32_t decode_at(std::string_view s, std::size_t pos, std::size_t& len) noexcept;

// `text` with every malformed byte replaced by U+FFFD, as `decode_at` reads it.
std::string to_valid_utf8(std::string_view text);

// True for the characters with the Unicode White_Space property.
bool is_unicode_space(char32_t c) noexcept;

// `text` without Unicode white space at either end.
std::string_view trim(std::string_view text) noexcept;

// `text` with A to Z lowered and every other byte as it is: for names that
// are ASCII by definition (schemes, hosts, extensions, level names).
std::string ascii_lower(std::string_view text);

}  // namespace lumbrio
