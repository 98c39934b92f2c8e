// Malformed and well-formed UTF-8 rows shared by the decoder's test and the
// file-name cleaner's test, so both read the same bytes the same way.
#pragma once

#include <string>
#include <vector>

namespace lumbrio::utf8_cases {

// The two expectations differ on purpose: a well-formed control such as 0x01, U+0080 or U+202E
// appears in decoded but is absent from file_name.
struct Utf8Case {
  const char* what;
  // Built from a literal, so a NUL byte inside a row would end the string early.
  std::string bytes;
  std::vector<char32_t> decoded;  // what decode_at yields, step by step
  std::string file_name;          // what the file-name cleaner keeps
};

// The static of an inline function is one object for the whole program, built on the first call,
// so callers may keep the reference.
inline const std::vector<Utf8Case>& rows() {
  // Each malformed byte yields its own U+FFFD, because decoding resumes one byte later: the
  // truncated E2 82 gives two marks, not one. Where a letter such as b follows a hex escape, the
  // literal is split, or the letter would be read as another hex digit.
  static const std::vector<Utf8Case> cases = {
      {"valid two, three and four bytes", "a\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80",
       {U'a', 0xE7, 0x20AC, 0x1F600}, "a\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"highest scalar value", "\xF4\x8F\xBF\xBF", {0x10FFFF}, "\xF4\x8F\xBF\xBF"},
      {"overlong space is no space", "1.2.3\xC0\xA0", {U'1', U'.', U'2', U'.', U'3', 0xFFFD, 0xFFFD},
       "1.2.3\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong three-byte slash", "a\xE0\x80\xAF", {U'a', 0xFFFD, 0xFFFD, 0xFFFD},
       "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong four-byte form", "\xF0\x8F\xBF\xBF", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD},
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"encoded surrogate", "x\xED\xA0\x80", {U'x', 0xFFFD, 0xFFFD, 0xFFFD},
       "x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD},
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"F5 to FF lead bytes", "\xF5\x80\x80\x80\xFF", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD},
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"truncated at the end", "ab\xE2\x82", {U'a', U'b', 0xFFFD, 0xFFFD}, "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"control inside a mark is no mark", "a\xE2\x80\x01\xAE" "b", {U'a', 0xFFFD, 0xFFFD, 0x01, 0xFFFD, U'b'},
       "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "b"},
      {"stray lead before a C1 control is no control", "n\xC2\xC2\x80\x81", {U'n', 0xFFFD, 0x80, 0xFFFD},
       "n\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"right-to-left override dropped", "rapor\xE2\x80\xAE" "fdp.exe", {U'r', U'a', U'p', U'o', U'r', 0x202E,
       U'f', U'd', U'p', U'.', U'e', U'x', U'e'}, "raporfdp.exe"},
  };
  return cases;
}

}  // namespace lumbrio::utf8_cases
