/*
 * Feeds parse_version a table of texts, each with the version it should read or nothing, then
 * compares parsed versions with one another. No fixture or shared state is involved, so the tests
 * run in any order.
 */
#include "apps/desktop/update/version.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumbrio::update {
namespace {

TEST(ParseVersion, ThreeDecimalPartsOnly) {
  struct Case {
    const char* what;
    std::string text;
    std::optional<Version> read;
  };
  // The two rows around 18446744073709551615 pin the edge of a part: that value is 2^64 - 1 and is
  // read, one more gives nothing instead of wrapping to 0.
  const Case cases[] = {
      {"plain", "0.13.9", Version{0, 13, 9}},
      {"white space around", " \t1.2.3\n", Version{1, 2, 3}},
      {"one plus per part", "+1.+2.+3", Version{1, 2, 3}},
      {"largest 64-bit part", "18446744073709551615.0.0", Version{18446744073709551615ULL, 0, 0}},
      {"beyond 64 bits", "18446744073709551616.0.0", std::nullopt},
      {"two parts", "1.0", std::nullopt},
      {"four parts", "1.0.0.0", std::nullopt},
      {"suffix", "1.0.0-beta", std::nullopt},
      {"empty part", "1..0", std::nullopt},
      {"lone plus", "1.+.0", std::nullopt},
      {"two pluses", "1.++2.0", std::nullopt},
      {"minus sign", "-1.0.0", std::nullopt},
      {"space inside", "1. 2.3", std::nullopt},
      {"empty", "", std::nullopt},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and the row's label names the one that
  // failed.
  for (const auto& c : cases) EXPECT_EQ(parse_version(c.text), c.read) << c.what;
}

TEST(ParseVersion, ComparesMajorThenMinorThenPatch) {
  // As text "0.13.10" sorts before "0.13.9", because '1' is less than '9'.
  EXPECT_GT(*parse_version("0.13.10"), *parse_version("0.13.9")) << "numbers, not texts";
  EXPECT_GT(*parse_version("1.0.0"), *parse_version("0.99.99"));
  EXPECT_EQ(*parse_version("+0.13.9"), *parse_version("0.13.9"));
}

}  // namespace
}  // namespace lumbrio::update
