// Reactions on an offline account: what takes one, what is stored and what
// is queued for the others.
#include "apps/desktop/client/edits/react.h"

#include "apps/desktop/client/edits/tests/edits_fixture.h"

namespace lumbrio::client::testing {
namespace {

namespace pl = proto::payload;

class ReactTest : public EditsTest {
 protected:
  Result<store::ChatMessage> react(const std::string& id, std::optional<std::string> emoji) {
    return run(*client_, edits::react(messaging(), id, std::move(emoji)));
  }
};

TEST_F(ReactTest, SetReplaceAndRemoveEachQueueTheChange) {
  save(message("m1", PEER, false));
  const struct {
    std::optional<std::string> emoji;
    std::optional<std::string> stored;  // none: no reaction of the user
  } cases[] = {{"👍", "👍"}, {"❤️", "❤️"}, {"", std::nullopt}, {"🎉", "🎉"}, {std::nullopt, std::nullopt}};
  // Each step builds on the last: the heart replaces the thumb, the empty string removes the
  // heart, the next emoji is set on a bare message and none removes it again.
  for (const auto& c : cases) {
    const auto before = rows().size();
    auto changed = react("m1", c.emoji);
    ASSERT_TRUE(changed) << changed.error().text();
    const auto m = *stored("m1");
    const auto own = m.reactions.find(me());
    EXPECT_EQ(own == m.reactions.end() ? std::nullopt : std::optional(own->second), c.stored);
    // The size shows that a new emoji replaces the old one instead of being added beside it.
    EXPECT_EQ(m.reactions.size(), c.stored ? 1u : 0u);
    EXPECT_EQ(changed->reactions, m.reactions) << "the answer is the stored record";
    const auto queued = rows();
    // Exactly one row is added per step, for removals as much as for new reactions.
    ASSERT_EQ(queued.size(), before + 1);
    const auto& sent = std::get<pl::React>(queued.back().second.payload);
    EXPECT_EQ(sent.id, "m1");
    EXPECT_EQ(sent.emoji, c.stored) << "an empty emoji goes out as a removal";
  }
}

TEST_F(ReactTest, RefusalsChangeAndQueueNothing) {
  auto deleted = message("gone", PEER, false);
  deleted.deleted = true;
  save(deleted);
  auto call = message("call", PEER, false);
  call.kind = "call";
  save(call);
  auto line = message("sys", PEER, false);
  line.kind = "system";
  save(line);
  // The user is missing from the group, so "g1", an ordinary message otherwise, is refused for
  // membership alone.
  group({member(PEER)});
  save(message("g1", GROUP, false));

  const struct {
    std::string id;
    std::string error;
  } cases[] = {
      {"gone", "bu mesaja tepki verilemez"},
      {"call", "bu mesaja tepki verilemez"},
      {"sys", "bu mesaja tepki verilemez"},
      {"nope", "mesaj yok"},
      {"g1", "bu grubun üyesi değilsin"},
  };
  for (const auto& c : cases) {
    auto changed = react(c.id, "👍");
    ASSERT_FALSE(changed) << c.id;
    EXPECT_EQ(changed.error().text(), c.error) << c.id;
    // "nope" was never stored, so there is no record to look at; the other four must still have no
    // reaction.
    if (auto m = stored(c.id)) {
      EXPECT_TRUE(m->reactions.empty()) << c.id;
    }
  }
  EXPECT_TRUE(rows().empty());
}

TEST_F(ReactTest, AGroupReactionGoesToTheMembers) {
  group({member(me()), member(PEER)});
  save(message("g1", GROUP, false));
  ASSERT_TRUE(react("g1", "🎉"));
  const auto queued = rows();
  ASSERT_EQ(queued.size(), 1u);
  // The payload names the group itself as the target, not the single members.
  EXPECT_EQ(std::get<pl::React>(queued.back().second.payload).to, GROUP);
}

}  // namespace
}  // namespace lumbrio::client::testing
