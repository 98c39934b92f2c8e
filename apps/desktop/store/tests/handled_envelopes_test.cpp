// The ids of handled envelopes: kept in order, once each, the oldest dropped
// past the count or the server's lifetime, and still there when the store
// opens again.
#include "apps/desktop/store/handled_envelopes.h"

#include "tests/support/temp_profile.h"

#include <fmt/format.h>

namespace lumbrio::store::testing {
namespace {

class HandledEnvelopesTest : public TempProfile {
 protected:
  void SetUp() override { open(); }
};

constexpr std::int64_t T0 = 1'800'000'000'000;

TEST_F(HandledEnvelopesTest, KeepsTheNewestOnceEachInOrder) {
  std::vector<std::string> first{"e1", "e2", "e3"};
  ASSERT_TRUE(add_handled_envelopes(*store_, first, T0));
  std::vector<std::string> again{"e2", "e4"};
  ASSERT_TRUE(add_handled_envelopes(*store_, again, T0 + 1));
  EXPECT_EQ(*load_handled_envelopes(*store_), (std::vector<std::string>{"e1", "e2", "e3", "e4"}));

  std::vector<std::string> many;
  for (std::size_t i = 0; i < HANDLED_ENVELOPES_KEPT; ++i) many.push_back(fmt::format("n{}", i));
  ASSERT_TRUE(add_handled_envelopes(*store_, many, T0 + 2));
  close();
  open();
  const auto kept = *load_handled_envelopes(*store_);
  ASSERT_EQ(kept.size(), HANDLED_ENVELOPES_KEPT);
  EXPECT_EQ(kept.front(), "n0");
  EXPECT_EQ(kept.back(), many.back());
}

TEST_F(HandledEnvelopesTest, KeepsAnIdForTheServersLifetimeOnly) {
  std::vector<std::string> old{"old"};
  ASSERT_TRUE(add_handled_envelopes(*store_, old, T0));
  std::vector<std::string> later{"later"};
  ASSERT_TRUE(add_handled_envelopes(*store_, later, T0 + ENVELOPE_LIFETIME_MS));
  EXPECT_EQ(*load_handled_envelopes(*store_), (std::vector<std::string>{"old", "later"})) << "exactly the lifetime";
  ASSERT_TRUE(prune_handled_envelopes(*store_, T0 + ENVELOPE_LIFETIME_MS + 1));
  EXPECT_EQ(*load_handled_envelopes(*store_), (std::vector<std::string>{"later"}));
}

}  // namespace
}  // namespace lumbrio::store::testing
