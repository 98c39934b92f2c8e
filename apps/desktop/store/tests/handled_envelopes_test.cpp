// The ids of handled envelopes: kept in order, once each, the oldest dropped
// past the count or the server's lifetime, and still there when the store
// opens again.
#include "apps/desktop/store/handled_envelopes.h"

#include "apps/desktop/store/sqlite.h"
#include "apps/desktop/store/transaction.h"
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

  // A long batch, held ids among its new ones: those stay where they are, the rest follow in order.
  std::vector<std::string> batch;
  std::vector<std::string> expected{"e1", "e2", "e3", "e4"};
  for (int i = 0; i < 70; ++i) {
    batch.push_back(i % 25 == 3 ? fmt::format("e{}", i % 4 + 1) : fmt::format("b{}", i));
    if (i % 25 != 3) expected.push_back(batch.back());
  }
  ASSERT_TRUE(add_handled_envelopes(*store_, batch, T0 + 1));
  EXPECT_EQ(*load_handled_envelopes(*store_), expected);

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

std::vector<std::string> numbered(const char* prefix, std::size_t count) {
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < count; ++i) ids.push_back(fmt::format("{}{}", prefix, i));
  return ids;
}

// A backlog goes a step per prune, the oldest first, whichever bound it is
// past; what is neither past the lifetime nor beyond the count stays.
TEST_F(HandledEnvelopesTest, PrunesABacklogInBoundedSteps) {
  struct Case {
    const char* proves;
    std::size_t due;       // stored at T0, past the lifetime when pruned
    std::size_t fresh;     // stored a lifetime later
    int prunes;            // after the adds, at the lifetime's end plus one
    std::size_t due_left;  // the newest of the due ones
    std::size_t fresh_left;
  };
  const std::size_t step = HANDLED_PRUNE_STEP;
  const std::size_t kept = HANDLED_ENVELOPES_KEPT;
  const Case cases[] = {
      {"one prune drops one step of an expired backlog, the oldest", 2 * step + 7, 5, 1, step + 7, 5},
      {"enough prunes clear the expired backlog and keep the rest", 2 * step + 7, 5, 3, 0, 5},
      {"ids not yet due survive any number of prunes", 0, 9, 4, 0, 9},
      {"past the count, one step per prune until the bound", 0, kept + step + 3, 0, 0, kept + 3},
      {"past the count, the bound is reached and kept", 0, kept + step + 3, 2, 0, kept},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proves);
    const auto due = numbered("d", c.due);
    const auto fresh = numbered("f", c.fresh);
    {
      Transaction tx(*store_);  // as the batches write them; a commit per row would take long
      ASSERT_TRUE(sqlite::run(store_->lock().conn(), "DELETE FROM envelopes"));
      ASSERT_TRUE(add_handled_envelopes(*store_, due, T0));
      ASSERT_TRUE(add_handled_envelopes(*store_, fresh, T0 + ENVELOPE_LIFETIME_MS));
      ASSERT_TRUE(tx.commit());
    }
    for (int i = 0; i < c.prunes; ++i) ASSERT_TRUE(prune_handled_envelopes(*store_, T0 + ENVELOPE_LIFETIME_MS + 1));

    std::vector<std::string> expected(due.end() - static_cast<std::ptrdiff_t>(c.due_left), due.end());
    expected.insert(expected.end(), fresh.end() - static_cast<std::ptrdiff_t>(c.fresh_left), fresh.end());
    EXPECT_EQ(*load_handled_envelopes(*store_), expected);
  }
}

}  // namespace
}  // namespace lumbrio::store::testing
