// Voting in and closing polls on an offline account.
#include "apps/desktop/client/edits/polls.h"

#include "apps/desktop/client/edits/tests/edits_fixture.h"

namespace lumbrio::client::testing {
namespace {

namespace pl = proto::payload;

class PollsTest : public EditsTest {
 protected:
  // Three options make 0, 1 and 2 the valid choices. from_me decides whether the user counts as
  // the author, who alone may close the poll.
  store::ChatMessage poll(const std::string& id, bool multi, bool from_me = false) {
    auto m = message(id, PEER, from_me);
    m.x.emplace();
    m.x->poll = proto::Poll{{"a", "b", "c"}, multi};
    return m;
  }
  // Voting and closing share one call: close picks which of the two is asked for, and the choices
  // are passed either way.
  Result<messaging::MessageView> vote(const std::string& id, std::vector<std::uint8_t> choices, bool close = false) {
    return run(*client_, edits::close_poll(messaging(), id, std::move(choices), close));
  }
};

TEST_F(PollsTest, ChoicesAreCleanedForTheKindOfPoll) {
  save(poll("multi", true));
  save(poll("single", false));
  // {3, 1, 1, 9} loses 3 and 9 because the options end at 2, then the repeated 1, leaving {1}. {2,
  // 0} is sorted to {0, 2} in the multi poll and cut to its lowest entry, {0}, in the single one.
  const struct {
    const char* what;
    std::string id;
    std::vector<std::uint8_t> choices;
    std::optional<std::vector<std::uint8_t>> stored;  // none: no entry
  } cases[] = {
      {"out of range and repeated choices go", "multi", {3, 1, 1, 9}, std::vector<std::uint8_t>{1}},
      {"several choices are kept sorted", "multi", {2, 0}, std::vector<std::uint8_t>{0, 2}},
      {"a single-choice poll keeps the lowest", "single", {2, 0}, std::vector<std::uint8_t>{0}},
      {"an empty list withdraws the vote", "single", {}, std::nullopt},
  };
  // The order of the cases matters: the last one withdraws the vote {0} that the case before it
  // left in the single poll.
  for (const auto& c : cases) {
    auto view = vote(c.id, c.choices);
    ASSERT_TRUE(view) << c.what << ": " << view.error().text();
    const auto m = *stored(c.id);
    const auto entry = m.votes.find(me());
    EXPECT_EQ(entry == m.votes.end() ? std::nullopt : std::optional(entry->second), c.stored) << c.what;
    const auto queued = rows();
    const auto& sent = std::get<pl::Vote>(queued.back().second.payload);
    // A withdrawn vote has no entry in the store but still goes out, as an empty list of choices.
    EXPECT_EQ(sent.choices, c.stored.value_or(std::vector<std::uint8_t>{})) << c.what;
    EXPECT_FALSE(sent.close) << c.what;
  }
  EXPECT_EQ(events_named("msgupdate"), 0u) << "the caller takes the returned view";
}

TEST_F(PollsTest, OnlyTheAuthorClosesAndAClosedOrDeletedPollTakesNoVote) {
  save(poll("theirs", false));
  save(poll("mine", false, true));
  auto deleted = poll("gone", false);
  deleted.deleted = true;
  save(deleted);
  save(message("plain", PEER, false));

  // The cases run in order against the same records. The second closes "mine", which is why the
  // later vote on it is refused while another close is accepted.
  const struct {
    const char* what;
    std::string id;
    bool close;
    std::string error;  // empty: accepted
  } cases[] = {
      {"a non-author cannot close", "theirs", true, "anketi yalnızca açan kapatabilir"},
      {"the author closes", "mine", true, ""},
      {"closing again is allowed", "mine", true, ""},
      {"a closed poll takes no vote", "mine", false, "anket kapandı"},
      {"a deleted poll", "gone", false, "anket silinmiş"},
      {"not a poll", "plain", false, "bu mesaj bir anket değil"},
      {"no message", "nope", false, "mesaj yok"},
  };
  for (const auto& c : cases) {
    auto view = vote(c.id, {0}, c.close);
    // An accepted call is turned into an empty string, so one comparison covers both successes and
    // refusals.
    EXPECT_EQ(view ? std::string() : view.error().text(), c.error) << c.what;
  }
  EXPECT_TRUE(stored("mine")->poll_closed);
  EXPECT_FALSE(stored("theirs")->poll_closed);
  const auto queued = rows();
  // Only the two accepted closes of "mine" leave rows; the five refusals queue nothing.
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_TRUE(std::get<pl::Vote>(queued[0].second.payload).close);
}

TEST_F(PollsTest, AGroupPollNeedsMembership) {
  // The group holds only the peer, so the poll is stored and valid but the user is not a member,
  // and the vote must not reach the record.
  group({member(PEER)});
  auto m = message("gpoll", GROUP, false);
  m.x.emplace();
  m.x->poll = proto::Poll{{"a", "b"}, false};
  save(m);
  auto view = vote("gpoll", {1});
  ASSERT_FALSE(view);
  EXPECT_EQ(view.error().text(), "bu grubun üyesi değilsin");
  EXPECT_TRUE(stored("gpoll")->votes.empty());
}

}  // namespace
}  // namespace lumbrio::client::testing
