// Sending a text with an offline account: what is refused, what is stored
// and queued, and how extras are cleaned.
#include "apps/desktop/client/messaging/send_text.h"

#include "apps/desktop/client/people/tests/offline_account.h"
#include "apps/desktop/store/outbox.h"
#include "apps/desktop/store/sqlite.h"
#include "apps/desktop/store/stories.h"
#include "apps/desktop/net/blocking.h"

namespace lumbrio::client::testing::send_text_test {
namespace {

using messaging::TextDraft;

const std::string PEER = "u-peer";
const std::string GROUP = "g_0123456789abcdef0123456789abcdef";

// By default a usable message from the other side, without a sender. Tests change one field at a
// time to make it the user's own, deleted, a system message or a file.
store::ChatMessage stored_message(const std::string& id, const std::string& conv) {
  store::ChatMessage m;
  m.id = id;
  m.conv = conv;
  m.body = "quoted body";
  m.ts = 1;
  m.status = "received";
  return m;
}

class SendTextTest : public OfflineAccountTest {
 protected:
  // Calls the sending code directly on the account's messaging. The account is offline, so the row
  // it queues stays in the store for the test to read.
  Result<store::ChatMessage> send(TextDraft draft) {
    return run(*client_, messaging::send_text(*account(*client_).messaging, std::move(draft)));
  }
  std::vector<std::pair<std::string, store::OutboxItem>> rows() { return store::outbox_load(store())->items; }
  // Saves the whole contact, so a second call in one test replaces the member list and does not
  // add to it.
  void group(std::vector<proto::GroupMember> members) {
    store::Contact c;
    c.user_id = GROUP;
    c.group.emplace();
    c.group->state.id = GROUP;
    c.group->state.members = std::move(members);
    save(c);
  }
  static proto::GroupMember member(const std::string& user, bool admin = false, std::int64_t muted_until = 0) {
    proto::GroupMember m;
    m.user = user;
    m.admin = admin;
    m.muted_until = muted_until;
    return m;
  }
};

TEST_F(SendTextTest, BodyLimitsCountBytesAfterTrimming) {
  // Three bytes in UTF-8, so 6000 of them make 18000 bytes: few enough characters, but over the
  // limit of 16000 bytes.
  const std::string euro = "\xE2\x82\xAC";
  std::string six_thousand;
  for (int i = 0; i < 6000; ++i) six_thousand += euro;
  // The second case is 16003 bytes as typed and passes because two spaces and the line break go
  // before counting. The first holds U+2003, a space outside ASCII, which must be trimmed as well
  // for the body to count as empty.
  const struct {
    const char* what;
    std::string body;
    std::string result;  // the stored body or the error
  } cases[] = {
      {"only white space", " \n\t\xE2\x80\x83 ", "error: boş mesaj"},
      {"16000 bytes after trimming", "  " + std::string(16000, 'a') + "\n", std::string(16000, 'a')},
      {"16001 bytes", std::string(16001, 'a'), "error: mesaj çok uzun"},
      {"6000 three-byte characters", six_thousand, "error: mesaj çok uzun"},
      {"inner white space is kept", "  a \n b  ", "a \n b"},
  };
  for (const auto& c : cases) {
    auto sent = send({.conv = PEER, .body = c.body});
    // Body and error share one string, so a case that should fail but is sent, or the reverse,
    // shows up as a plain mismatch.
    EXPECT_EQ(sent ? sent->body : "error: " + sent.error().text(), c.result) << c.what;
  }
}

TEST_F(SendTextTest, OfflineStoresSendingAndLeavesOneRow) {
  auto sent = send({.conv = PEER, .body = "merhaba"});
  ASSERT_TRUE(sent) << sent.error().text();
  EXPECT_EQ(sent->status, "sending");
  EXPECT_EQ(sent->id.size(), 32u);
  EXPECT_TRUE(sent->receipts.empty());
  // What the caller gets back is the stored record itself, field for field.
  EXPECT_EQ(*store::load_message(store(), sent->id), sent.value());
  const auto queued = rows();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].first, sent->id);
  // The row's key and the message id inside it are the same, which ties the later outcome of the
  // send to this message.
  EXPECT_EQ(queued[0].second.message_id, sent->id);
  EXPECT_FALSE(queued[0].second.recipients);
  const auto& text = std::get<proto::payload::Text>(queued[0].second.payload);
  EXPECT_EQ(text.body, "merhaba");
  // Payload and message carry one time, taken once, so both sides start from the same value.
  EXPECT_EQ(text.ts, sent->ts);
  EXPECT_FALSE(text.ttl);
  // No contact was saved beforehand: the send itself creates the record that the chat list shows.
  const auto contact = **store::load_contact(store(), PEER);
  EXPECT_EQ(contact.last_body, "merhaba");
  EXPECT_EQ(contact.last_ts, sent->ts);
  EXPECT_TRUE(contact.last_from_me);
  EXPECT_TRUE(events_->log.wait_count([](const Event& e) { return e.name == "contact"; }));
}

TEST_F(SendTextTest, ATimerSetsExpiryAndTtl) {
  store::Contact peer;
  peer.user_id = PEER;
  // The timer is kept in seconds and the message times in milliseconds: 30 becomes an expiry of
  // `ts` + 30000, while the payload's `ttl` stays 30.
  peer.disappear = 30;
  save(peer);
  auto sent = send({.conv = PEER, .body = "x"});
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->expires_at, sent->ts + 30000);
  EXPECT_EQ(std::get<proto::payload::Text>(rows().at(0).second.payload).ttl, 30u);
}

TEST_F(SendTextTest, RepliesAndStoryReplies) {
  // Each record below differs from a quotable one in a single respect, so a case that fails points
  // to the rule that broke.
  auto own = stored_message("own", PEER);
  own.from_me = true;
  save(own);
  save(stored_message("theirs", PEER));
  auto in_group = stored_message("grp", GROUP);
  in_group.sender = "u-author";
  save(in_group);
  save(stored_message("other", "u-other"));
  auto deleted = stored_message("deleted", PEER);
  deleted.deleted = true;
  save(deleted);
  auto system = stored_message("system", PEER);
  system.kind = "system";
  save(system);
  auto file = stored_message("file", PEER);
  file.kind = "file";
  file.file.emplace();
  file.file->r.mime = "image/jpeg";
  file.body = "a caption";
  save(file);
  store::Story captioned;
  captioned.id = "s1";
  captioned.author = PEER;
  // Ninety characters, of which the quote keeps 80. With both a caption and a text set, the
  // caption is the one quoted.
  captioned.caption = std::string(90, 'c');
  captioned.text = "ignored";
  store::Story bare;
  bare.id = "s2";
  bare.author = PEER;
  store::Story foreign;
  foreign.id = "s3";
  foreign.author = "u-other";
  foreign.text = "t";
  ASSERT_TRUE(store::kv_set_stories(store(), {captioned, bare, foreign}));
  // Sending into GROUP needs a stored group with the user in it; the other member is the author of
  // the quoted message.
  group({member(me()), member("u-author")});

  const struct {
    const char* what;
    std::string conv;
    std::optional<std::string> reply_to;
    std::optional<std::string> story;
    std::optional<proto::Reply> reply;
  } cases[] = {
      {"own message: the user is the author", PEER, "own", std::nullopt, proto::Reply{"own", me(), "quoted body"}},
      {"peer's message without sender: the conversation", PEER, "theirs", std::nullopt,
       proto::Reply{"theirs", PEER, "quoted body"}},
      {"group member's message: its sender", GROUP, "grp", std::nullopt,
       proto::Reply{"grp", "u-author", "quoted body"}},
      {"another conversation's message", PEER, "other", std::nullopt, std::nullopt},
      {"a deleted message", PEER, "deleted", std::nullopt, std::nullopt},
      {"a system message", PEER, "system", std::nullopt, std::nullopt},
      {"an unknown id", PEER, "nope", std::nullopt, std::nullopt},
      {"a file shows its media preview", PEER, "file", std::nullopt, proto::Reply{"file", PEER, "📷 a caption"}},
      {"a valid reply wins over the story", PEER, "theirs", "s1", proto::Reply{"theirs", PEER, "quoted body"}},
      {"an invalid reply gives way to the story", PEER, "other", "s1",
       proto::Reply{"s1", PEER, "📖 Hikaye: " + std::string(80, 'c')}},
      {"a story without words", PEER, std::nullopt, "s2", proto::Reply{"s2", PEER, "📖 Hikaye"}},
      {"a story of someone else", PEER, std::nullopt, "s3", std::nullopt},
  };
  for (const auto& c : cases) {
    auto sent = send({.conv = c.conv, .body = "re", .reply_to = c.reply_to, .story = c.story});
    // A reference that cannot be used never refuses the send: the text goes out without a quote,
    // or with the story's if the reply was the bad one.
    ASSERT_TRUE(sent) << c.what << ": " << sent.error().text();
    EXPECT_EQ(sent->reply, c.reply) << c.what;
  }
}

TEST_F(SendTextTest, GroupsFillReceiptsAndHonourMutes) {
  // One minute ahead of the client's own clock, so the mute is in force during the whole test.
  const std::int64_t later = now_ms(*client_) + 60'000;
  group({member("u-bob"), member(me(), true, later), member("u-cem")});
  proto::TextExtra extras;
  // "u-dan" is no member and "u-bob" is named twice, so filtering and removal of duplicates are
  // both needed to get the two mentions expected below.
  extras.mentions = {"u-bob", "u-dan", me(), "u-bob"};
  auto sent = send({.conv = GROUP, .body = "hi", .extras = extras});
  ASSERT_TRUE(sent) << "a muted admin still sends: " << sent.error().text();
  // Every member except the user starts at 0; the user's own id gets no receipt.
  EXPECT_EQ(sent->receipts, (std::map<std::string, std::uint8_t>{{"u-cem", 0}, {"u-bob", 0}}));
  ASSERT_TRUE(sent->x);
  std::vector<std::string> kept{me(), "u-bob"};
  // The place of the user's id depends on its value, which is set at registration, so the expected
  // list is sorted here and not written out in order.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(sent->x->mentions, kept) << "members only, the user included, sorted, once";
  const auto row = rows().back().second;
  // The user is second in the member list but last among the recipients; the others keep their
  // order.
  EXPECT_EQ(row.recipients, (std::vector<std::string>{"u-bob", "u-cem", me()}));
  // The cleaned extras are what travels, not the draft's: the row and the stored message must
  // agree.
  EXPECT_EQ(std::get<proto::payload::Text>(row.payload).x, sent->x);

  // Same mute, but no longer an admin: only the role decides between this refusal and the send
  // above.
  group({member("u-bob"), member(me(), false, later)});
  auto muted = send({.conv = GROUP, .body = "hi"});
  EXPECT_EQ(muted ? "sent" : muted.error().text(), "bu grupta sessize alındın");
}

TEST_F(SendTextTest, AFailedQueueStoresNothing) {
  {
    auto locked = store().lock();
    // In SQLite, RAISE(FAIL) stops the insert without rolling the transaction back. That no
    // message and no chat-list line remain is therefore up to the sending code, which must store
    // them together with the row or not at all.
    ASSERT_TRUE(store::sqlite::run(locked.conn(),
                            "CREATE TRIGGER no_rows BEFORE INSERT ON outbox BEGIN SELECT RAISE(FAIL, 'dolu'); END"));
  }
  auto sent = send({.conv = PEER, .body = "x"});
  ASSERT_FALSE(sent);
  EXPECT_TRUE(store::load_messages_before(store(), PEER, std::nullopt, 10)->empty());
  EXPECT_FALSE(*store::load_contact(store(), PEER)) << "no chat-list line either";
  EXPECT_TRUE(rows().empty());
}

// A kill while the send waits for the contact lock, held by another writer:
// what the restarted account finds is the whole send or nothing of it, never
// a message that nothing will send (which the start-up sweep would fail).
TEST_F(SendTextTest, AKillWhileTheSendWaitsLeavesAllOrNothing) {
  // With the contact lock taken here first, the send can start but cannot get past the point where
  // it needs the lock.
  auto held = run(*client_, client_->contact_lock.lock());
  auto sending = start(*client_, messaging::send_text(*account(*client_).messaging, {.conv = PEER, .body = "x"}));
  // Each empty job passes through the client's blocking pool, which gives work the send put there
  // earlier the chance to finish before the check that it is still waiting.
  for (int i = 0; i < 3; ++i) run(*client_, net::run_blocking(client_->blocking, [] {}));
  ASSERT_EQ(sending.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  // The account goes down before the lock is released; the other way round, the send could simply
  // complete and nothing would be interrupted.
  restart();
  held.release();
  client_ = open("a");
  const auto messages = *store::load_messages_before(store(), PEER, std::nullopt, 10);
  const auto queued = rows();
  // Equal counts allow both right outcomes, none of each or one of each, and rule out a message
  // without its row.
  ASSERT_EQ(messages.size(), queued.size());
  for (const auto& m : messages) EXPECT_EQ(m.status, "sending");
}

TEST(CleanTextExtra, KeepsWhatMayTravel) {
  using proto::TextExtra;
  constexpr std::int64_t NOW = 1'700'000'000'000;
  // Listed out of order, so a sorted result cannot come from copying the member order.
  const messaging::Recipients members{"u-b", "u-a", "u-me"};
  auto with_preview = [](std::string url, std::optional<std::string> image = std::nullopt) {
    TextExtra x;
    // The title has 250 characters; `cut_preview` below expects the first 200 and everything else
    // unchanged.
    x.preview = proto::LinkPreview{std::move(url), std::string(250, 't'), std::nullopt, std::nullopt, image};
    return x;
  };
  auto with_poll = [](std::vector<std::string> options) {
    TextExtra x;
    x.poll = proto::Poll{std::move(options), true};
    return x;
  };
  auto with_plan = [](std::int64_t at) {
    TextExtra x;
    x.plan = proto::CallPlan{at, true};
    return x;
  };
  TextExtra mentions;
  mentions.mentions = {"u-b", "u-x", "u-a", "u-b"};
  TextExtra cut_preview = with_preview("HTTPS://A.example");
  cut_preview.preview->title = std::string(200, 't');
  std::vector<std::string> thirteen;
  for (int i = 0; i < 13; ++i) thirteen.push_back(std::to_string(i));
  // The first twelve of the thirteen, in their order: surplus options fall off the end and the
  // poll stays.
  std::vector<std::string> twelve(thirteen.begin(), thirteen.end() - 1);

  // No value in `out` means that nothing was left and the extras vanish as a whole. The overlong
  // address is 8 + 2041 = 2049 bytes. Options are trimmed and empty ones dropped, but equal ones
  // stay, so " a ", "" and "a" give two. A plan exactly 86,400,000 ms old is out and one a
  // millisecond younger is in; 31,622,400,000 ms is 366 days.
  const struct {
    const char* what;
    TextExtra in;
    bool group;
    std::optional<TextExtra> out;
  } cases[] = {
      {"one-to-one drops every mention", mentions, false, std::nullopt},
      {"group keeps members, sorted, once", mentions, true, [] {
         TextExtra x;
         x.mentions = {"u-a", "u-b"};
         return x;
       }()},
      {"capital scheme passes unchanged, title cut", with_preview("HTTPS://A.example"), false, cut_preview},
      {"another scheme drops the preview", with_preview("ftp://a"), false, std::nullopt},
      {"an overlong address drops the preview", with_preview("https://" + std::string(2041, 'a')), false,
       std::nullopt},
      {"a bad image goes, the preview stays", with_preview("HTTPS://A.example", "not base64!"), false, cut_preview},
      {"padded, empty and equal options", with_poll({" a ", "", "a"}), false, with_poll({"a", "a"})},
      {"one option left drops the poll", with_poll({"a", "  "}), false, std::nullopt},
      {"only twelve options kept", with_poll(thirteen), false, with_poll(twelve)},
      {"a plan a day ago is dropped", with_plan(NOW - 86'400'000), false, std::nullopt},
      {"a plan just inside the past bound", with_plan(NOW - 86'399'999), false, with_plan(NOW - 86'399'999)},
      {"a plan 366 days ahead is dropped", with_plan(NOW + 31'622'400'000), false, std::nullopt},
  };
  // Passing no member list is what marks a one-to-one chat, so the same mentions are dropped in
  // one case and filtered in the other.
  for (const auto& c : cases)
    EXPECT_EQ(messaging::clean_text_extra(c.in, c.group ? std::optional(members) : std::nullopt, NOW), c.out)
        << c.what;
}

}  // namespace
}  // namespace lumbrio::client::testing::send_text_test
