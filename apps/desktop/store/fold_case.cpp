// Turkish-aware search folding over ICU's Unicode case data.
#include "apps/desktop/store/fold_case.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace lumbrio::store {
namespace {

constexpr UChar32 CAPITAL_I_WITH_DOT = 0x130;
constexpr UChar32 SMALL_DOTLESS_I = 0x131;
constexpr UChar32 COMBINING_DOT_ABOVE = 0x307;
constexpr UChar32 FIRST_UNICODE_LOWERED = 0xC0;

void append_utf8(std::string& out, UChar32 c) {
  char buf[U8_MAX_LENGTH];
  std::int32_t len = 0;
  U8_APPEND_UNSAFE(buf, len, c);
  out.append(buf, static_cast<std::size_t>(len));
}

}  // namespace

std::string fold_case_tr(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    if (bytes[i] < 0x80) {
      const char c = static_cast<char>(bytes[i++]);
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
      continue;
    }
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c == CAPITAL_I_WITH_DOT || c == SMALL_DOTLESS_I) {
      out.push_back('i');
    } else if (c < FIRST_UNICODE_LOWERED) {  // ill-formed bytes (c < 0) and U+0080..U+00BF stay as they are
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    } else {
      // The full lower-case mapping of every code point is its simple one
      // except for U+0130, which is handled above; so one code point in gives
      // one code point out and the context-free u_tolower is exact.
      const UChar32 lower = u_tolower(c);
      if (lower != COMBINING_DOT_ABOVE) append_utf8(out, lower);
    }
  }
  return out;
}

}  // namespace lumbrio::store
