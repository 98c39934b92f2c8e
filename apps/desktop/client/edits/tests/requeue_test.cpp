// Re-sending after a peer's session repair: which messages qualify, which
// conversations are looked at, and the rows queued.
#include "apps/desktop/client/edits/requeue.h"

#include "apps/desktop/client/edits/edits_log.h"
#include "apps/desktop/client/edits/tests/edits_fixture.h"

#include <fmt/format.h>

namespace lumbrio::client::testing {
namespace {

namespace pl = proto::payload;

// A fixed time makes the window's edge exact: 7 * DAY is 604'800'000, the same as
// RESEND_WINDOW_MS.
constexpr std::int64_t NOW = 2'000'000'000'000;
constexpr std::int64_t DAY = 86'400'000;
const std::string GROUP2 = "g_ffffffffffffffffffffffffffffffff";

class RequeueTest : public EditsTest {
 protected:
  // Google Test builds a new fixture for each test, so the clock is set before any test body runs.
  RequeueTest() { clock_->set_wall(NOW); }
  Result<void> requeue() { return run(*client_, edits::requeue_after_repair(*client_, PEER)); }
  void group_with_peer(const std::string& id, bool left = false) {
    store::Contact c;
    c.user_id = id;
    c.group.emplace();
    c.group->state.id = id;
    c.group->state.members = {member(me()), member(PEER)};
    c.group->left = left;
    save(c);
  }
  // message() already gives the status "sent", which is enough in the direct chat. In a group the
  // peer also needs a receipt entry that is still open, or the message would count as not meant
  // for it.
  store::ChatMessage own(const std::string& id, const std::string& conv, std::int64_t ts) {
    auto m = message(id, conv, true, ts);
    if (conv != PEER) m.receipts[PEER] = store::RECEIPT_NONE;
    return m;
  }
};

TEST(ResendRow, OnlyUnconfirmedRecentUploadedTextsAndFilesQualify) {
  // This record qualifies as it stands, so a refused one-to-one case points to the one thing it
  // changed.
  const auto base = [] {
    store::ChatMessage m;
    m.id = "m";
    m.conv = PEER;
    m.from_me = true;
    m.body = "b";
    m.ts = NOW - DAY;
    m.status = "sent";
    m.kind = "text";
    return m;
  };
  const auto uploaded = [&] {
    auto m = base();
    m.kind = "file";
    m.file.emplace();
    m.file->r.blob = "blob-1";
    return m;
  };
  // Two pairs show the edges. Exactly seven days old still qualifies and eight days does not; an
  // expiry equal to NOW already counts as expired. In a group the overall status "delivered" does
  // not stop a re-send as long as the peer's own receipt is 0.
  const struct {
    const char* what;
    store::ChatMessage m;
    bool in_group;
    bool qualifies;
  } cases[] = {
      {"a sent text", base(), false, true},
      {"delivered", [&] { auto m = base(); m.status = "delivered"; return m; }(), false, false},
      {"read", [&] { auto m = base(); m.status = "read"; return m; }(), false, false},
      {"sending", [&] { auto m = base(); m.status = "sending"; return m; }(), false, false},
      {"eight days old", [&] { auto m = base(); m.ts = NOW - 8 * DAY; return m; }(), false, false},
      {"exactly seven days old", [&] { auto m = base(); m.ts = NOW - 7 * DAY; return m; }(), false, true},
      {"expired", [&] { auto m = base(); m.expires_at = NOW; return m; }(), false, false},
      {"received", [&] { auto m = base(); m.from_me = false; return m; }(), false, false},
      {"deleted", [&] { auto m = base(); m.deleted = true; return m; }(), false, false},
      {"an uploaded file", uploaded(), false, true},
      {"a sticker", [&] { auto m = uploaded(); m.file->r.sticker = true; return m; }(), false, true},
      {"never uploaded", [&] { auto m = uploaded(); m.file->r.blob.clear(); return m; }(), false, false},
      {"a pack", [&] { auto m = base(); m.kind = "pack"; return m; }(), false, false},
      {"group: no receipt yet", [&] { auto m = base(); m.receipts[PEER] = 0; m.status = "delivered"; return m; }(),
       true, true},
      {"group: delivered to the peer", [&] { auto m = base(); m.receipts[PEER] = 1; return m; }(), true, false},
      {"group: the peer is not a recipient", base(), true, false},
      {"group: failed", [&] { auto m = base(); m.receipts[PEER] = 0; m.status = "failed"; return m; }(), true, false},
  };
  for (const auto& c : cases) {
    const auto row = edits::resend_row(c.m, c.in_group, PEER, NOW);
    EXPECT_EQ(row.has_value(), c.qualifies) << c.what;
    if (row) {
      EXPECT_FALSE(row->message_id) << c.what;
    }
  }
}

TEST(ResendRow, TtlIsWholeSecondsAtLeastOneAtAnyRange) {
  // The kind is not set, so the test leans on a new record being a text; otherwise no Text payload
  // would come out.
  store::ChatMessage m;
  m.id = "m";
  m.conv = PEER;
  m.from_me = true;
  m.status = "sent";
  m.ts = NOW - 1000;
  // The ttl is the span from ts to the expiry in whole seconds, rounded down: 1001 ms gives 1,
  // 1000 ms gives 1 and 30'000 ms gives 30. Spans too long for 32 bits stop at 4'294'967'295, and
  // the last case would overflow a plain 64-bit subtraction.
  const struct {
    std::int64_t expires_at;
    std::int64_t ts;
    std::uint32_t ttl;
  } cases[] = {
      {NOW + 1, NOW - 1000, 1},
      {NOW + 500, NOW - 500, 1},
      {NOW + 29'000, NOW - 1000, 30},
      {std::numeric_limits<std::int64_t>::max(), NOW - 1000, 4'294'967'295u},
      {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min() + 1, 4'294'967'295u},
  };
  for (const auto& c : cases) {
    m.expires_at = c.expires_at;
    m.ts = c.ts;
    // The message's own ts is passed as now, so its age is zero and it stays inside the window
    // even at the lowest ts, where the saturating subtraction stops at the minimum.
    const auto row = edits::resend_row(m, false, PEER, c.ts);
    ASSERT_TRUE(row) << c.expires_at;
    EXPECT_EQ(std::get<pl::Text>(row->payload).ttl, c.ttl) << c.expires_at;
  }
}

TEST_F(RequeueTest, QueuesEveryUnconfirmedMessageInConversationOrderOldestFirst) {
  group_with_peer(GROUP);
  group_with_peer(GROUP2);
  // More than a page in the chat, two at each time, so pages end between equals.
  const int direct = 2 * static_cast<int>(edits::RESEND_PAGE) + 51;
  for (int i = 0; i < direct; ++i) save(own(fmt::format("d{:03}", i), PEER, NOW - 1000 + i / 2));
  // The group messages are older than the direct ones, and those of the second group older still.
  // The expected order therefore shows that rows follow the conversations first and time only
  // within each of them.
  for (int i = 0; i < 60; ++i) save(own(fmt::format("g{:02}", i), GROUP, NOW - 2000 + i));
  for (int i = 0; i < 30; ++i) save(own(fmt::format("h{:02}", i), GROUP2, NOW - 3000 + i));
  LineCapture lines(edits::log());
  ASSERT_TRUE(requeue());
  const auto queued = rows();
  const auto total = static_cast<std::size_t>(direct + 90);
  ASSERT_EQ(queued.size(), total);
  // The assert stops at the first wrong index, so one slip does not print hundreds of failures.
  for (int i = 0; i < direct; ++i) ASSERT_EQ(queued[i].first, fmt::format("rs-d{:03}-{}", i, PEER)) << i;
  EXPECT_FALSE(queued[0].second.recipients);
  // Index 451 is the first row after the direct chat. It goes to the group as its conversation but
  // lists the peer as the only recipient.
  const auto& first_group = queued[direct];
  EXPECT_EQ(first_group.first, "rs-g00-" + PEER);
  EXPECT_EQ(first_group.second.peer, GROUP);
  EXPECT_EQ(first_group.second.recipients, std::vector<std::string>{PEER});
  EXPECT_EQ(queued[total - 1].first, "rs-h29-" + PEER);
  EXPECT_TRUE(lines.holds(fmt::format("oturum onarımından sonra {} mesaj yeniden gönderiliyor", total)));

  ASSERT_TRUE(requeue());
  EXPECT_EQ(rows().size(), total) << "a second reset replaces the same rows";
}

TEST_F(RequeueTest, ABlockedPeerKeepsItsGroupsAndALeftGroupIsSkipped) {
  store::Contact peer;
  peer.user_id = PEER;
  peer.blocked = true;
  save(peer);
  group_with_peer(GROUP);
  // The peer is a member here and the message has an open receipt, so only the left flag keeps it
  // out.
  group_with_peer(GROUP2, true);
  save(own("direct", PEER, NOW - 10));
  save(own("ingroup", GROUP, NOW - 10));
  save(own("inleft", GROUP2, NOW - 10));
  ASSERT_TRUE(requeue());
  const auto queued = rows();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].first, "rs-ingroup-" + PEER);
}

TEST_F(RequeueTest, ABurstBehindNewerConfirmedMessagesIsFoundAndOlderOnesAreNot) {
  // Eight days old, so it lies before the position where reading starts and is not loaded at all.
  save(own("last-week", PEER, NOW - 8 * DAY));
  for (int i = 0; i < 150; ++i) save(own(fmt::format("m{:03}", i), PEER, NOW - 2000 + i));
  // These 300 are newer than the 150 unconfirmed ones, so a search limited to the latest 200
  // messages would see nothing but delivered ones. Reading oldest first finds the 150 in the first
  // page.
  for (int i = 0; i < 300; ++i) {
    auto m = own(fmt::format("n{:03}", i), PEER, NOW - 1000 + i);
    m.status = "delivered";
    save(m);
  }
  ASSERT_TRUE(requeue());
  const auto queued = rows();
  ASSERT_EQ(queued.size(), 150u);
  EXPECT_EQ(queued.front().first, "rs-m000-" + PEER);
  EXPECT_EQ(queued.back().first, "rs-m149-" + PEER);
}

TEST_F(RequeueTest, NothingToResendWritesAndLogsNothing) {
  for (int i = 0; i < 3; ++i) {
    auto m = own(fmt::format("m{}", i), PEER, NOW - 1000 + i);
    m.status = "delivered";
    save(m);
  }
  LineCapture lines(edits::log());
  // Having nothing to send is a success, not an error; the call returns before the log line and
  // the flush.
  ASSERT_TRUE(requeue());
  EXPECT_TRUE(rows().empty());
  EXPECT_FALSE(lines.holds("yeniden gönderiliyor"));
}

}  // namespace
}  // namespace lumbrio::client::testing
