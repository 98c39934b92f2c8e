// The listed stories on an offline account: the day's edge, the order and
// whose they are.
#include "apps/desktop/client/stories/story_list.h"

#include "apps/desktop/client/people/tests/offline_account.h"
#include "apps/desktop/client/stories/tests/stored_text_story.h"

namespace lumbrio::client::testing {
namespace {

constexpr std::int64_t NOW = 1'800'000'000'000;

class StoryListTest : public OfflineAccountTest {
 protected:
  // Fixes the wall clock, so the ages below are exact to the millisecond.
  StoryListTest() { clock_->set_wall(NOW); }
};

// With a day of 86,400,000 ms, "old" is exactly that age and drops out, while "edge" is one
// millisecond younger and stays. "ahead" has an age of -60,000 and stays too. The stored order is
// not by time, so a listing that sorted by ts would fail here.
TEST_F(StoryListTest, ADayOldStoryIsGoneAndTheRestKeepTheirOrder) {
  ASSERT_TRUE(stories::save_stories(
      store(), {stored_text_story("own", me(), NOW - 5), stored_text_story("old", "u-x", NOW - 86'400'000),
                stored_text_story("edge", "u-x", NOW - 86'399'999), stored_text_story("ahead", "u-y", NOW + 60'000)}));
  auto list = run(*client_, stories::story_list(*account(*client_).stories));
  ASSERT_TRUE(list) << list.error().text();
  std::vector<std::pair<std::string, bool>> seen;
  for (const auto& view : *list) seen.emplace_back(view.id, view.mine);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"own", true}, {"edge", false}, {"ahead", false}}));
  EXPECT_EQ(stories::load_stories(store())->size(), 4u) << "listing removes nothing";
}

}  // namespace
}  // namespace lumbrio::client::testing
