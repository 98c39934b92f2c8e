/*
 * Accepts a text only if a web scheme is followed by characters that cannot end a link. The scheme
 * and the last byte are checked first, and then the rest is decoded character by character.
 */
#include "apps/desktop/client/plans/web_link.h"

#include "base/text.h"

namespace lumbrio::client::plans {
namespace {

bool ends_link(char32_t c) {
  return is_unicode_space(c) || c == 0xFEFF || c == '<' || c == '>' || c == '"' || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

bool trailing(char c) {
  return c == '.' || c == ',' || c == ':' || c == ';' || c == '\'' || c == '"' || c == ')' || c == ']' || c == '!' ||
         c == '?';
}

std::size_t scheme_length(std::string_view text) {
  const std::string head = ascii_lower(text.substr(0, 8));
  if (head == "https://") return 8;
  if (head.starts_with("http://")) return 7;
  return 0;
}

}  // namespace

bool is_whole_web_link(std::string_view text) {
  const std::size_t scheme = scheme_length(text);
  if (scheme == 0 || text.size() == scheme || trailing(text.back())) return false;
  for (std::size_t at = scheme; at < text.size();) {
    // decode_at sets this to the bytes it read, so the loop steps over a multi-byte character
    // whole.
    std::size_t length = 1;
    if (ends_link(decode_at(text, at, length))) return false;
    at += length;
  }
  return true;
}

}  // namespace lumbrio::client::plans
