// Turkish-aware search folding: the four i letters meet, the combining dot
// above disappears, every other script takes its Unicode lower case.
#include "apps/desktop/store/fold_case.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <string>

namespace lumbrio::store::testing {
namespace {

// Tests fold_case_tr in two ways: a table of chosen strings with their folded forms, and a sweep
// from U+00C0 to the last code point that compares it with ICU's lower-casing one character at a
// time. The table covers what the sweep leaves out, namely the Turkish i letters, everything below
// U+00C0, ill-formed bytes and longer strings.
TEST(FoldCaseTr, FoldsEveryIAndEveryScript) {
  const struct {
    const char* what;
    std::string text;
    std::string folded;
  } cases[] = {
      {"dotted capital İ", "İSTANBUL", "istanbul"},
      {"undotted capital I", "ISTANBUL", "istanbul"},
      {"small dotless ı", "ıstanbul", "istanbul"},
      {"Turkish capitals", "ÇĞÖŞÜ çğöşü", "çğöşü çğöşü"},
      {"I followed by a combining dot above", "I\u0307", "i"},
      {"a lone combining dot above vanishes", "a\u0307b", "ab"},
      {"ASCII beside letters is kept", "A-Z 0 @[`{", "a-z 0 @[`{"},
      {"U+0080..U+00BF are left as they are", "\u00aa\u00b5\u00ba\u00bf", "\u00aa\u00b5\u00ba\u00bf"},
      {"Latin-1 capitals from U+00C0", "ÀÉÎØÞ", "àéîøþ"},
      {"Greek, capital sigma without context", "ΑΘΗΝΑ Σ", "αθηνα σ"},
      {"Cyrillic", "МОСКВА", "москва"},
      {"Armenian", "ԵՐԵՎԱՆ", "երեվան"},
      {"Deseret, beyond the BMP", "\U00010400", "\U00010428"},
      {"scripts without case stay", "東京 ١٢٣ 😀", "東京 ١٢٣ 😀"},
      {"ß has no single lower form to change to", "ß", "ß"},
      {"ill-formed bytes are copied", "A\xff\xc3Z", "a\xff\xc3z"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fold_case_tr(c.text), c.folded) << c.what;
}

// Above U+00BF the folding must be ICU's full, context-free lower-casing of
// the single character, without U+0307, for every code point but the Turkish i.
TEST(FoldCaseTr, MatchesFullLowerCaseOfEveryCodePoint) {
  int mismatches = 0;
  for (UChar32 c = 0xC0; c <= 0x10FFFF; ++c) {
    // Surrogates are not characters and have no valid UTF-8 form. ICU keeps U+0131 as it is, while
    // the folding turns it into a plain i.
    if (U_IS_SURROGATE(c) || c == 0x130 || c == 0x131) continue;
    UChar in[2];
    std::int32_t in_len = 0;
    // Advances in_len by one unit, or by two beyond the BMP, as for U+10400.
    U16_APPEND_UNSAFE(in, in_len, c);
    UChar lower[8];
    UErrorCode status = U_ZERO_ERROR;
    // The character stands alone, so rules that look at its neighbours cannot apply: Σ gives σ,
    // not the word-final ς.
    const std::int32_t lower_len = u_strToLower(lower, 8, in, in_len, "", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    std::string expected;
    for (std::int32_t i = 0; i < lower_len;) {
      UChar32 l = 0;
      U16_NEXT(lower, i, lower_len, l);
      // The folding drops this mark, so for U+0307 itself the expected text is empty.
      if (l == 0x307) continue;
      char buf[U8_MAX_LENGTH];
      std::int32_t n = 0;
      U8_APPEND_UNSAFE(buf, n, l);
      expected.append(buf, static_cast<std::size_t>(n));
    }
    char text[U8_MAX_LENGTH];
    std::int32_t text_len = 0;
    U8_APPEND_UNSAFE(text, text_len, c);
    // The counter goes up only on a mismatch, and only the first five are printed; the check after
    // the loop still sees the full number.
    if (fold_case_tr(std::string(text, static_cast<std::size_t>(text_len))) != expected && ++mismatches <= 5) {
      ADD_FAILURE() << "U+" << std::hex << c;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace lumbrio::store::testing
