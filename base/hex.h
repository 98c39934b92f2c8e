// Hexadecimal digits: the one writer and reader of hex texts (pins, record
// tags, invite tokens).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumbrio {

// Two lower-case digits per byte.
std::string to_hex(std::span<const std::uint8_t> bytes);

// The value of a digit 0-9, a-f or A-F; -1 for any other character.
int hex_digit_value(char c) noexcept;

// True for a non-empty text of hex digits only.
bool is_hex_digits(std::string_view text) noexcept;

}  // namespace lumbrio
