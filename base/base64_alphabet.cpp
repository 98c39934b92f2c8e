// A branch-free range test per byte.
#include "base/base64_alphabet.h"

namespace lumbrio {

bool in_base64_alphabet(std::string_view text) noexcept {
  unsigned bad = 0;
  for (const char ch : text) {
    const unsigned c = static_cast<unsigned char>(ch);
    // Unsigned subtraction wraps below lo, so one comparison tests both ends: '@' minus 'A'
    // becomes huge and fails, while 'C' gives 2 and passes.
    const auto in = [c](unsigned lo, unsigned hi) { return ((c - lo) <= (hi - lo)) ? 1u : 0u; };
    bad |= 1u ^ (in('A', 'Z') | in('a', 'z') | in('0', '9') | in('+', '+') | in('/', '/') | in('=', '='));
  }
  return bad == 0;
}

}  // namespace lumbrio
