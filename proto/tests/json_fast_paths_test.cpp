// The word-at-a-time shortcuts of the JSON reader and writer must agree with
// the byte-by-byte rules wherever the odd byte falls.
#include "proto/json_document.h"
#include "proto/json_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace lumbrio::proto::json {
namespace {

// Seventeen bytes make two eight-byte words and one byte over, so the special byte meets each
// position of a word and also the tail that fills no word.
TEST(JsonFastPaths, EscapesAtEveryOffsetOfAWord) {
  const std::pair<char, std::string> specials[] = {{'"', "\\\""}, {'\\', "\\\\"}, {'\x1f', "\\u001f"}, {'\n', "\\n"}};
  for (const auto& [c, escaped] : specials) {
    for (std::size_t at = 0; at < 17; ++at) {
      std::string text(17, 'a');
      text[at] = c;
      // The escape replaces one byte, which leaves 16 - `at` letters after it: none when `at` is
      // 16, where the text ends in the special byte.
      std::string expected = std::string(at, 'a') + escaped + std::string(16 - at, 'a');
      std::string out;
      append_escaped(out, text);
      EXPECT_EQ(out, expected) << "byte " << int(c) << " at " << at;
    }
  }
  std::string high;
  // A lone \x80 and \xff are not UTF-8, yet they come out unchanged: the writer's escaping neither
  // checks nor repairs the encoding.
  append_escaped(high, "\x7f\x80\xff ş 😀 plain text");
  EXPECT_EQ(high, "\x7f\x80\xff ş 😀 plain text") << "bytes from 127 up are never escaped";
}

TEST(JsonFastPaths, RefusesMalformedUtf8AnywhereInAString) {
  struct Case {
    const char* what;
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"two-byte", "\xc5\x9f", true},
      {"three-byte", "\xe2\x82\xac", true},
      {"highest three-byte before surrogates", "\xed\x9f\xbf", true},
      {"four-byte", "\xf0\x9f\x98\x80", true},
      {"highest code point", "\xf4\x8f\xbf\xbf", true},
      {"overlong two-byte", "\xc0\x80", false},
      {"overlong three-byte", "\xe0\x80\x80", false},
      {"overlong four-byte", "\xf0\x80\x80\x80", false},
      {"surrogate", "\xed\xa0\x80", false},
      {"above U+10FFFF", "\xf4\x90\x80\x80", false},
      {"lead byte beyond F4", "\xf5\x80\x80\x80", false},
      {"lone continuation", "\x80", false},
      {"cut short", "\xe2\x82", false},
      {"bad continuation", "\xe2\x28\xa1", false},
  };
  for (const auto& c : cases) {
    for (std::size_t pad : {0u, 3u, 9u}) {  // inside, across and after whole words
      // The letters after the bytes matter to the "cut short" row: its third byte is then the `x`,
      // not a continuation byte, so the fault lies in the sequence and not in a missing end of the
      // string.
      const std::string text = "{\"k\":\"" + std::string(pad, 'a') + c.bytes + "xyz\"}";
      auto doc = Document::parse(text);
      if (c.valid) {
        ASSERT_TRUE(doc) << c.what << ": " << doc.error().text();
        EXPECT_EQ(doc->root().get("k")->text(), std::string(pad, 'a') + c.bytes + "xyz") << c.what;
      } else {
        ASSERT_FALSE(doc) << c.what << " after " << pad;
        // Only the start is compared because the column moves with `pad`.
        EXPECT_TRUE(doc.error().text().starts_with("invalid unicode code point at line 1 column ")) << c.what;
      }
    }
  }
}

}  // namespace
}  // namespace lumbrio::proto::json
