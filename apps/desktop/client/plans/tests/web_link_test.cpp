// The preview request takes only a text that is one whole link by the rule
// the page's link finder follows.
#include "apps/desktop/client/plans/web_link.h"

#include <gtest/gtest.h>

namespace lumbrio::client::plans::web_link_test {
namespace {

TEST(WebLink, OnlyOneWholeLink) {
  // Asterisks and underscores may stand inside a link or, like the "*" here, at its end, while a
  // full stop or a bracket may not be last. Spaces, quotes, angle brackets and direction controls
  // spoil it anywhere after the scheme. Invisible characters are written as escapes so that they
  // can be told apart in the source.
  const struct {
    const char* text;
    bool whole;
    const char* proves;
  } rows[] = {
      {"https://example.com/a", true, "a plain link"},
      {"HTTPS://Example.com/A", true, "a scheme in capitals"},
      {"hTtP://x.y", true, "any letter case"},
      {"https://a.b/*x*_y_", true, "marks inside belong to it"},
      {"https://example.com/a*", true, "a mark at its end is part of it, unless a row's emphasis takes it"},
      {"https://example.com/a.", false, "a full stop at its end"},
      {"https://a.b/c)", false, "a closing bracket at its end"},
      {"https://a.b/c!?", false, "trailing punctuation"},
      {"https://a.b c", false, "white space inside"},
      {"https://a.b\u00a0c", false, "a no-break space inside"},
      {"https://a.b\u2028c", false, "a line separator inside"},
      {"https://a.b\ufeffc", false, "a byte-order mark inside"},
      {"https://ornek.com\u202emoc.kotu", false, "a right-to-left override"},
      {"https://a.b/\u2067x", false, "an isolate"},
      {"https://a.b\"c", false, "a double quote"},
      {"https://<a>", false, "angle brackets"},
      {"https://", false, "a scheme alone"},
      {"ftp://a.b", false, "another scheme"},
      {"bir metin", false, "no link at all"},
      {"", false, "nothing"},
  };
  // A failed row prints the rule it stands for, and the remaining rows still run.
  for (const auto& row : rows) EXPECT_EQ(is_whole_web_link(row.text), row.whole) << row.proves;
}

}  // namespace
}  // namespace lumbrio::client::plans::web_link_test
