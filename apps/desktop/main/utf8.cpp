// UTF-8 validation: shortest forms only, no surrogates, nothing past U+10FFFF.
#include "apps/desktop/main/utf8.h"

#include <cstdint>

namespace lumbrio::desktop {

// Walks the bytes one character at a time, taking the length from the lead byte, and stops at the
// first fault; empty input is valid.
bool is_valid_utf8(std::string_view bytes) noexcept {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    const std::uint8_t b = *p;
    int extra;
    std::uint32_t cp;
    if (b < 0x80) {
      ++p;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1;
      cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2;
      cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3;
      cp = b & 0x07;
    } else {
      return false;
    }
    // Keeps p[i] inside the input: with two bytes left and extra at 2, 2 <= 2 refuses the cut-off
    // character.
    if (end - p <= extra) return false;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Indexed by extra. C0 80 decodes to 0, below 0x80, so this overlong form is refused.
    static constexpr std::uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < smallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += extra + 1;
  }
  return true;
}

}  // namespace lumbrio::desktop
