// UTF-8 code-point helpers shared by every limit and snippet cut.
#include "base/text.h"

namespace lumbrio {
namespace {

// Continuation bytes have the form 10xxxxxx, 0x80 to 0xBF.
bool is_continuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

}  // namespace

// Needs pos below s.size(). On malformed input len stays 1, so a caller that adds it always
// advances and tries again at the very next byte.
char32_t decode_at(std::string_view s, std::size_t pos, std::size_t& len) noexcept {
  len = 1;
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) return b0;
  // C0, C1 and F5-FF never start a well-formed sequence.
  const std::size_t need = b0 >= 0xC2 && b0 <= 0xDF ? 1 : (b0 >> 4) == 0xE ? 2 : b0 >= 0xF0 && b0 <= 0xF4 ? 3 : 0;
  if (need == 0 || pos + need >= s.size()) return REPLACEMENT_CHAR;
  // The mask drops the lead byte's length bits. For E2 82 AC, need is 2 and the mask 0x0F, so c
  // goes from 2 to 0x82 to 0x20AC.
  char32_t c = b0 & (0x3F >> need);
  for (std::size_t i = 1; i <= need; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if (!is_continuation(b)) return REPLACEMENT_CHAR;
    c = (c << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are malformed too.
  static constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
  if (c < least[need] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return REPLACEMENT_CHAR;
  len = need + 1;
  return c;
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t len = 1;
    const char32_t c = decode_at(text, pos, len);
    // A real U+FFFD in the text has len 3 and is copied unchanged; only len 1 means a bad byte.
    if (c == REPLACEMENT_CHAR && len == 1) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text.substr(pos, len));
    }
    pos += len;
  }
  return out;
}

namespace {

// Start of the code point that ends right before `end`.
std::size_t start_before(std::string_view s, std::size_t end) noexcept {
  // Needs end above 0, or this wraps.
  std::size_t pos = end - 1;
  while (pos > 0 && end - pos < 4 && is_continuation(static_cast<unsigned char>(s[pos]))) --pos;
  return pos;
}

}  // namespace

std::size_t char_count(std::string_view text) noexcept {
  std::size_t n = 0;
  for (char c : text) n += !is_continuation(static_cast<unsigned char>(c));
  return n;
}

std::string_view cut_chars(std::string_view text, std::size_t max_chars) noexcept {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cut falls on the first byte of the character after the limit: "a😀b" with 2 stops at
    // index 5. Continuation bytes do not raise seen.
    if (!is_continuation(static_cast<unsigned char>(text[i])) && seen++ == max_chars) return text.substr(0, i);
  }
  return text;
}

std::string_view cut_bytes(std::string_view text, std::size_t max_bytes) noexcept {
  if (text.size() <= max_bytes) return text;
  // text[end] is the first byte left out; while it is a continuation byte, the cut would split a
  // character.
  std::size_t end = max_bytes;
  while (end > 0 && is_continuation(static_cast<unsigned char>(text[end]))) --end;
  return text.substr(0, end);
}

bool is_unicode_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim(std::string_view text) noexcept {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t len = 1;
    if (!is_unicode_space(decode_at(text, begin, len))) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = start_before(text, end);
    std::size_t len = 1;
    const char32_t c = decode_at(text, start, len);
    // Stray continuation bytes can make the character found end before end; trimming stops there
    // instead of dropping malformed bytes.
    if (start + len != end || !is_unicode_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

// Bytes outside A to Z, including those of multi-byte letters, stay unchanged whatever the locale.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace lumbrio
