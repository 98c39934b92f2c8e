/*
 * Both functions walk UTF-8 with ICU's U8_NEXT, which moves the index past one character and gives
 * a negative code point for an ill-formed sequence. page_text replaces such sequences, while
 * collapse_white_space copies them unchanged.
 */
#include "apps/desktop/client/plans/page_text.h"

#include "base/text.h"

#include <unicode/utf8.h>

namespace lumbrio::client::plans {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

}  // namespace

std::string page_text(std::string_view body, std::size_t max_bytes) {
  std::string out;
  out.reserve(std::min(body.size(), max_bytes));
  const auto* s = reinterpret_cast<const std::uint8_t*>(body.data());
  const auto length = static_cast<std::int32_t>(body.size());
  std::int32_t i = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    // A replacement takes three bytes, so a single bad byte makes the text grow; the limit
    // therefore counts output, not input.
    const std::string_view piece =
        c < 0 ? REPLACEMENT : body.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
    if (out.size() + piece.size() > max_bytes) break;
    out.append(piece);
  }
  return out;
}

std::string collapse_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  bool pending_space = false;
  std::int32_t i = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    if (c >= 0 && is_unicode_space(static_cast<char32_t>(c))) {
      // A space is only remembered here and written before the next visible character, so leading
      // and trailing ones vanish: " a \n b " becomes "a b".
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out.push_back(' ');
    pending_space = false;
    out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  return out;
}

}  // namespace lumbrio::client::plans
