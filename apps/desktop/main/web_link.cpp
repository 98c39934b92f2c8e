// Checking a web link.
#include "apps/desktop/main/web_link.h"

#include "apps/desktop/main/texts.h"
#include "base/text.h"

namespace lumbrio::desktop {
namespace {

// Trims the link, checks its length and scheme, then decodes it character by character to refuse
// blanks and controls.
bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    // Only the text is lowered, so the prefix must be given in lower case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

Result<std::string> checked_web_link(std::string_view url) {
  const std::string_view u = trim(url);
  if (u.size() > LINK_MAX_BYTES ||
      !(starts_with_ascii_nocase(u, "https://") || starts_with_ascii_nocase(u, "http://"))) {
    return fail(texts::INVALID_LINK);
  }
  // decode_at sets len, which moves pos on; stepping by bytes would miss characters such as
  // U+00A0.
  for (std::size_t pos = 0, len = 0; pos < u.size(); pos += len) {
    const char32_t c = decode_at(u, pos, len);
    if (is_unicode_space(c) || is_control(c)) return fail(texts::INVALID_LINK);
  }
  return std::string(u);
}

}  // namespace lumbrio::desktop
