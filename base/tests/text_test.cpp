/*
 * Runs the UTF-8 helpers over literal tables and prints a row's description when it fails. The
 * first tests count, cut and trim mostly well-formed text; the last two feed malformed bytes,
 * partly from a table shared through utf8_cases.h.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/tests/utf8_cases.h"

namespace lumbrio {
namespace {

// One row serves three helpers: max counts code points for cut_chars and bytes for cut_bytes,
// while the trim rows set it to 0 and never read it.
struct CutCase {
  const char* what;
  std::string text;
  std::size_t max;
  std::string expected;
};

TEST(CodePoints, CountsLettersNotBytes) {
  EXPECT_EQ(char_count(""), 0u);
  EXPECT_EQ(char_count("abc"), 3u);
  EXPECT_EQ(char_count("şğü"), 3u);           // 2-byte letters
  EXPECT_EQ(char_count("€漢"), 2u);            // 3-byte letters
  EXPECT_EQ(char_count("😀a"), 2u);            // 4-byte emoji
}

TEST(CodePoints, CutsOnCodePointBoundaries) {
  const CutCase cases[] = {
      {"shorter than limit stays whole", "abc", 5, "abc"},
      {"exact limit stays whole", "şşş", 3, "şşş"},
      {"two-byte letters cut whole", "şğüö", 2, "şğ"},
      {"emoji never split", "a😀b", 2, "a😀"},
      {"zero keeps nothing", "abc", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cut_chars(c.text, c.max), c.expected) << c.what;
}

// In "aş" the letter ş takes bytes 1 and 2, so a limit of 2 falls inside it and the cut moves back
// to 1. Two emoji take 8 bytes, so a limit of 6 moves back to 4.
TEST(CodePoints, ByteCutBacksOffToBoundary) {
  const CutCase cases[] = {
      {"fits", "aş", 3, "aş"},
      {"mid two-byte letter", "aş", 2, "a"},
      {"mid emoji", "😀😀", 6, "😀"},
      {"ascii exact", "abcd", 2, "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(cut_bytes(c.text, c.max), c.expected) << c.what;
}

TEST(CodePoints, TrimsEveryUnicodeSpace) {
  const CutCase cases[] = {
      {"ascii blanks", " \t\n\v\f\rx y\r\n ", 0, "x y"},
      {"no-break and ideographic", "\u00A0\u3000ad\u2003", 0, "ad"},
      {"next line and line separator", "\u0085a\u2028\u2029", 0, "a"},
      {"narrow and math spaces", "\u202F\u205Fa\u1680", 0, "a"},
      {"zero-width space is not white space", "\u200Ba\u200B", 0, "\u200Ba\u200B"},
      {"only spaces", " \u00A0 ", 0, ""},
      {"inner spaces stay", "a \u00A0 b", 0, "a \u00A0 b"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim(c.text), c.expected) << c.what;
}

}  // namespace
}  // namespace lumbrio

namespace lumbrio::text_test {
namespace {

TEST(CodePoints, DecodesStrictly) {
  for (const auto& row : utf8_cases::rows()) {
    std::vector<char32_t> got;
    for (std::size_t pos = 0; pos < row.bytes.size();) {
      std::size_t len = 0;
      got.push_back(decode_at(row.bytes, pos, len));
      // A length of zero would keep pos in place and loop forever, so the test stops here.
      ASSERT_GE(len, 1u) << row.what;
      pos += len;
    }
    EXPECT_EQ(got, row.decoded) << row.what;
  }
}

TEST(CodePoints, OverlongSpaceIsNotTrimmed) {
  // Decoded loosely, C0 A0 would be a space; read strictly, it is two bad bytes and stays.
  EXPECT_EQ(trim("1.2.3\xC0\xA0"), "1.2.3\xC0\xA0");
  EXPECT_EQ(to_valid_utf8("ok\xED\xA0\x80"), "ok\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace lumbrio::text_test
