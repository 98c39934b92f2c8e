// How a typed user name is stored.
#include "apps/desktop/client/people/username.h"

#include <gtest/gtest.h>

namespace lumbrio::client::people {
namespace {

// Only leading "@"s go, so "a@b" stays whole. The root rules turn "İ" into "i" plus the combining
// dot U+0307, and "I" into a dotted "i", where Turkish rules would give "ı".
TEST(Username, IsTrimmedStrippedOfAtSignsAndLowerCasedByTheRootRules) {
  const struct {
    std::string given;
    std::optional<std::string> stored;
  } cases[] = {
      {"  @@Ahmet ", "ahmet"},
      {"ada", "ada"},
      {"a@b", "a@b"},
      {"  ", std::nullopt},
      {"@", std::nullopt},
      {"İSTANBUL", "i\u0307stanbul"},
      {"IŞIK", "işik"},
      {"ÇĞÖÜ", "çğöü"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_username(c.given), c.stored) << c.given;
}

}  // namespace
}  // namespace lumbrio::client::people
