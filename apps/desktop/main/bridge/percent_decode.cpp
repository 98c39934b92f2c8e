// The UTF-8 repair replaces each maximal invalid subpart by one U+FFFD, the
// way browsers decode, so a cut multi-byte character costs one mark.
#include "apps/desktop/main/bridge/percent_decode.h"

#include "base/hex.h"

#include <cstdint>

namespace lumbrio::bridge {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Copies valid characters whole and puts one mark for each broken stretch. For E2 82 41 the third
// byte fails the range test, so E2 82 becomes one mark and 41 is read afresh as "A".
std::string repair_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    if (b < 0x80) {
      out += s[i++];
      continue;
    }
    std::size_t len = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
    // C0 and C1 are left out because they could only begin overlong forms. A lead byte outside
    // these three ranges keeps len at 0 and costs one mark by itself.
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b >= 0xE0 && b <= 0xEF) len = 3, lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
    else if (b >= 0xF0 && b <= 0xF4) len = 4, lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
    std::size_t j = i + 1;
    if (len > 0) {
      for (; j < i + len && j < s.size(); ++j) {
        const auto c = static_cast<std::uint8_t>(s[j]);
        const bool second = j == i + 1;
        if (c < (second ? lo : 0x80) || c > (second ? hi : 0xBF)) break;
      }
    }
    if (len > 0 && j == i + len) out.append(s.substr(i, len));
    else out += REPLACEMENT;
    // j is at least i + 1, so the loop always advances, and the byte that broke a sequence is not
    // swallowed with it.
    i = j;
  }
  return out;
}

}  // namespace

std::string percent_decode(std::string_view value, Plus plus) {
  std::string bytes;
  bytes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Both digits must lie inside the text: in "%4" the test fails, low stays -1 and the "%" is
    // copied as it is.
    const int high = i + 2 < value.size() ? hex_digit_value(value[i + 1]) : -1;
    const int low = high >= 0 ? hex_digit_value(value[i + 2]) : -1;
    if (value[i] == '%' && low >= 0) {
      bytes += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (value[i] == '+' && plus == Plus::blank) {
      bytes += ' ';
    } else {
      bytes += value[i];
    }
  }
  // Repair waits until all escapes are bytes, since one character may span several: "%C3%A7" is
  // valid only as the pair C3 A7.
  return repair_utf8(bytes);
}

}  // namespace lumbrio::bridge
