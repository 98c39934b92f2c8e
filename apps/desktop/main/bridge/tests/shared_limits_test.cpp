// The limits the page keeps a copy of, held to the back end's by the table
// both sides read (web/tests/unit/shared_limits.json).
#include "apps/desktop/client/people/contact_patch.h"
#include "apps/desktop/client/people/profiles.h"
#include "apps/desktop/main/bridge/tests/shared_table.h"
#include "proto/group_rules.h"
#include "proto/json_codec.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace lumbrio::bridge::shared_limits {

// The name of a limit, the page's number for it, and the text shown when the two differ.
struct SharedLimit {
  std::string limit;
  std::uint64_t value = 0;
  std::string proves;
};

}  // namespace lumbrio::bridge::shared_limits

namespace lumbrio::proto::json {
template <>
struct Record<bridge::shared_limits::SharedLimit> {
  using S = bridge::shared_limits::SharedLimit;
  static constexpr std::string_view name = "SharedLimit";
  // These names are the keys of the shared JSON table, so they must change together with it.
  static constexpr auto fields = std::tuple{field("limit", &S::limit), field("value", &S::value),
                                            field("proves", &S::proves)};
};
}  // namespace lumbrio::proto::json

namespace lumbrio::bridge::testing::shared_limits_test {
namespace {

// Maps the names used in the table to the constants themselves, not to copies of their numbers.
// Changing a constant therefore fails this test until the table follows. A limit added to the
// table needs an entry here as well.
const std::map<std::string, std::size_t> BACK_END_LIMITS = {
    {"PROFILE_NAME_MAX_CHARS", client::people::PROFILE_NAME_MAX_CHARS},
    {"PROFILE_ABOUT_MAX_CHARS", client::people::PROFILE_ABOUT_MAX_CHARS},
    {"NICKNAME_MAX_CHARS", client::people::NICKNAME_MAX_CHARS},
    {"GROUP_NAME_MAX_CHARS", proto::GROUP_NAME_MAX_CHARS},
    {"GROUP_ABOUT_MAX_CHARS", proto::GROUP_ABOUT_MAX_CHARS},
    {"GROUP_MEMBERS_MAX", proto::GROUP_MEMBERS_MAX},
    {"CHANNEL_NAME_MAX_CHARS", proto::CHANNEL_NAME_MAX_CHARS},
};

// Checks both directions: a row must name a known limit and carry its value, and every known limit
// must have a row. An empty table fails through the second check.
TEST(SharedLimits, ThePagesCopiesAreTheBackEndsLimits) {
  const auto rows = read_shared_table<shared_limits::SharedLimit>(LUMBRIO_SHARED_LIMITS);
  ASSERT_TRUE(rows) << rows.error().text();
  std::set<std::string> named;
  for (const auto& row : *rows) {
    const auto found = BACK_END_LIMITS.find(row.limit);
    // Has to stop the test, because the next line reads through the iterator.
    ASSERT_NE(found, BACK_END_LIMITS.end()) << row.limit << " is no limit of the back end";
    EXPECT_EQ(found->second, row.value) << row.limit << ": " << row.proves;
    // Collects the names met, for the check below; a repeated row makes no difference to it.
    named.insert(row.limit);
  }
  // A limit the page copies and the table forgets would go unchecked.
  for (const auto& [limit, value] : BACK_END_LIMITS) EXPECT_TRUE(named.contains(limit)) << limit;
}

}  // namespace
}  // namespace lumbrio::bridge::testing::shared_limits_test
