// Hex digits without a library call: both directions are a table look-up.
#include "base/hex.h"

#include <algorithm>

namespace lumbrio {

// The high nibble is written first, so byte 0xAF becomes "af" and an empty span gives an empty
// string.
std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    out += DIGITS[b >> 4];
    out += DIGITS[b & 0xF];
  }
  return out;
}

int hex_digit_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The empty check comes first because all_of holds for an empty range; beyond it, one character
// valued -1 fails the text.
bool is_hex_digits(std::string_view text) noexcept {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return hex_digit_value(c) >= 0; });
}

}  // namespace lumbrio
