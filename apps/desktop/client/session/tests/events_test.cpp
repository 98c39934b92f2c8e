// The background rule of account events over an unregistered profile's client.
#include "tests/support/client_fixture.h"

#include "apps/desktop/client/session/events.h"

namespace lumbrio::client::testing {
namespace {

class EventsTest : public ClientTest {};

TEST_F(EventsTest, OnlyTheActiveAccountEmitsAndABackgroundOneSaysAccountsForThree) {
  struct Row {
    const char* proves;
    bool active;
    std::string_view event;
    // Empty means that nothing may be emitted; an Event whose second part is nullopt is still an
    // emission, but without a payload.
    std::optional<Event> emitted;
  };
  const Row rows[] = {
      {"active: the event as it is", true, events::MESSAGE, Event{"message", "{}"}},
      {"active: other names too", true, events::STORIES, Event{"stories", "{}"}},
      {"background message", false, events::MESSAGE, Event{"accounts", std::nullopt}},
      {"background contact", false, events::CONTACT, Event{"accounts", std::nullopt}},
      {"background conn", false, events::CONN, Event{"accounts", std::nullopt}},
      {"background: nothing for the rest", false, events::MSG_UPDATE, std::nullopt},
  };
  auto client = open("a");
  for (const auto& row : rows) {
    // One client and one event log serve all rows, so entries pile up and each row is judged by
    // the growth since this count.
    const std::size_t before = events_->log.entries().size();
    // Setting the flag directly lets the same client play both the active and the background
    // account.
    client->active = row.active;
    emit_account_event(*client, row.event, "{}");
    const auto all = events_->log.entries();
    if (row.emitted) {
      // Must stop the test on a mismatch, since back() on an empty list is undefined.
      ASSERT_EQ(all.size(), before + 1) << row.proves;
      EXPECT_EQ(all.back(), *row.emitted) << row.proves;
    } else {
      EXPECT_EQ(all.size(), before) << row.proves;
    }
  }
}

}  // namespace
}  // namespace lumbrio::client::testing
