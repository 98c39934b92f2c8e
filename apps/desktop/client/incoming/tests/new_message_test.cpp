// The chat-list line, unread list and notification of a newly stored
// incoming message, and storing it once.
#include "apps/desktop/client/incoming/new_message.h"

#include "apps/desktop/client/incoming/tests/offline_incoming.h"
#include "apps/desktop/client/session/events.h"

#include <string>

namespace lumbrio::client::testing {
namespace {

using incoming::Notice;

constexpr std::int64_t NOW = 1'000'000;

store::ChatMessage incoming_text(const std::string& id, std::int64_t ts, const std::string& body = "selam") {
  return incoming::new_chat_message(id, "u-b", false, body, ts, "text");
}

struct NoticeCase {
  const char* proves;
  std::int64_t muted_until;
  bool archived;
  bool mention;
  bool preview_on;
  std::size_t body_chars;
  std::optional<std::string> expected;  // "title | body"
};

class RecordIncomingTest : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(RecordIncomingTest, DecidesTheNotification) {
  const NoticeCase& c = GetParam();
  store::Contact conv;
  conv.user_id = "u-b";
  conv.name = "Bora";
  conv.muted_until = c.muted_until;
  conv.archived = c.archived;
  auto m = incoming_text("m1", NOW);
  if (c.mention) {
    m.x.emplace();
    m.x->mentions = {"u-a"};
  }
  const std::string preview(c.body_chars, 'x');
  const auto notice = incoming::record_incoming(conv, m, preview, "u-a", NOW, c.preview_on);
  const auto shown = notice ? std::optional(notice->title + " | " + notice->body) : std::nullopt;
  EXPECT_EQ(shown, c.expected) << c.proves;
  // Muted or not, the unread list and the mention mark follow the message.
  EXPECT_EQ(conv.unread_ids, std::vector<std::string>{"m1"});
  EXPECT_EQ(conv.mentioned, c.mention);
}

const std::string X120(120, 'x');
const std::string X117_CUT = std::string(117, 'x') + "…";

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordIncomingTest,
    ::testing::Values(
        NoticeCase{"a plain message notifies with its text", 0, false, false, true, 120, "Bora | " + X120},
        NoticeCase{"121 characters are cut to 117 and an ellipsis", 0, false, false, true, 121,
                   "Bora | " + X117_CUT},
        NoticeCase{"previews off: the neutral body", 0, false, false, false, 10, "Bora | Yeni mesaj"},
        NoticeCase{"muted: silent", NOW + 1, false, false, true, 5, std::nullopt},
        NoticeCase{"a mute that has passed notifies again", NOW, false, false, true, 5,
                   "Bora | xxxxx"},
        NoticeCase{"muted with a mention: notifies", NOW + 1, false, true, true, 5, "Bora | xxxxx"},
        NoticeCase{"archived: silent", 0, true, false, true, 5, std::nullopt},
        NoticeCase{"archived with a mention: notifies", 0, true, true, true, 5, "Bora | xxxxx"}));

TEST(RecordIncoming, PreviewFollowsTheNewestAndUnreadKeepsTheNewest500) {
  store::Contact conv;
  conv.user_id = "u-b";
  for (int i = 0; i < 500; ++i) conv.unread_ids.push_back("old" + std::to_string(i));
  conv.last_body = "yeni";
  conv.last_ts = NOW;

  (void)incoming::record_incoming(conv, incoming_text("older", NOW - 1), "eski", "u-a", NOW, true);
  EXPECT_EQ(conv.last_body, "yeni");  // an older message leaves the line alone
  incoming::keep_newest_unread(conv);
  ASSERT_EQ(conv.unread_ids.size(), 500u);
  EXPECT_EQ(conv.unread_ids.front(), "old1");
  EXPECT_EQ(conv.unread_ids.back(), "older");

  (void)incoming::record_incoming(conv, incoming_text("same", NOW), "aynı an", "u-a", NOW, true);
  EXPECT_EQ(conv.last_body, "aynı an");  // the same time replaces it

  auto own = incoming::new_chat_message("own", "u-b", true, "benden", NOW + 5, "text");
  EXPECT_EQ(own.status, "sent");
  EXPECT_FALSE(incoming::record_incoming(conv, own, "benden", "u-a", NOW, true));
  EXPECT_TRUE(conv.last_from_me);
  EXPECT_EQ(conv.unread_ids.back(), "same");  // no unread entry for the user's own
}

class OnIncomingTest : public OfflineIncomingTest {};

TEST_F(OnIncomingTest, StoresOnceAndAnnouncesOnce) {
  EXPECT_TRUE(*run(*client_, incoming::on_incoming_message(in(), incoming_text("m1", NOW), "u-b")));
  EXPECT_FALSE(*run(*client_, incoming::on_incoming_message(in(), incoming_text("m1", NOW, "başka"), "u-b")));
  EXPECT_EQ((*store::load_message(store(), "m1"))->body, "selam");
  EXPECT_EQ((*store::load_contact(store(), "u-b"))->unread_ids, std::vector<std::string>{"m1"});
  EXPECT_EQ(events_named(events::MESSAGE), 1u);
  EXPECT_EQ(events_named(events::CONTACT), 1u);
  EXPECT_EQ(notes_->shown.entries(), std::vector<std::string>{"u-b | selam"});
}

TEST_F(OnIncomingTest, BackgroundAccountSendsAccountsAndStillNotifies) {
  client_->active = false;
  EXPECT_TRUE(*run(*client_, incoming::on_incoming_message(in(), incoming_text("m1", NOW), "u-b")));
  EXPECT_EQ(events_named(events::MESSAGE), 0u);
  EXPECT_EQ(events_named(events::CONTACT), 0u);
  EXPECT_GE(events_named(events::ACCOUNTS), 2u);  // the connection attempts add theirs
  EXPECT_EQ(notes_->shown.entries().size(), 1u);
}

}  // namespace
}  // namespace lumbrio::client::testing
