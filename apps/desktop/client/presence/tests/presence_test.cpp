// Presence against the test server, which tracks tokens, activity and
// watchers: what is published, what is watched, how reports come back as
// events, rotation, and overlapping runs.
#include "apps/desktop/client/presence/presence.h"
#include "apps/desktop/client/presence/presence_log.h"
#include "apps/desktop/client/presence/user_activity.h"

#include "apps/desktop/client/people/tests/offline_account.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/store/settings.h"
#include "base/hex.h"

#include <algorithm>
#include <cctype>

namespace lumbrio::client::testing {
namespace {

// One account of a test: its registration, its open client and its own event recorder. The offline
// test builds one by hand with an empty `me`, so only peers made by peer() have a device id the
// server knows.
struct Peer {
  Me me;
  std::shared_ptr<Client> client;
  std::shared_ptr<RecordingEvents> events;
  store::Store& store() const { return *client->store; }
};

// Makes the random 128-bit number zero, the case where a token printed without leading zeros would
// come out too short.
class ZeroRandom final : public Random {
 public:
  void fill(std::span<std::uint8_t> out) override { std::fill(out.begin(), out.end(), std::uint8_t{0}); }
};

class PresenceTest : public ClientTest {
 protected:
  PresenceTest() {
    // Both intervals are a year, so neither elapses during a test and adds traffic to the exact
    // request counts.
    timings_.idle = std::chrono::hours(24 * 365);
    timings_.ping_interval = std::chrono::hours(24 * 365);
    server_.start();
  }

  // Online, with its on-connect presence run answered (unless a fault holds it).
  Peer& peer(const std::string& profile, const std::function<void(store::Store&)>& before_open = {}) {
    // The order matters: the account is registered first, `before_open` then fills its store, and
    // only then is the client opened, so that the on-connect run already reads the prepared
    // settings and contacts.
    auto p = std::make_unique<Peer>();
    p->me = register_at(server_, profile);
    if (before_open) before_open(*raw_store(profile));
    // Set before open(), so the client opened next reports to this peer's own recorder and counts
    // of two peers don't mix.
    events_ = p->events = std::make_shared<RecordingEvents>();
    p->client = open(profile);
    EXPECT_TRUE(wait_conn(*events_, conn_status::ONLINE));
    peers_.push_back(std::move(p));
    return *peers_.back();
  }

  presence::Presence& presence(const Peer& p) { return *account(*p.client).presence; }
  Result<> send(const Peer& p) { return run(*p.client, presence::send_presence(presence(p))); }
  // Copies the map under its guard, so that comparing it holds no lock.
  std::map<std::string, std::string> watched(const Peer& p) {
    return presence(p).watch.with([](const auto& m) { return m; });
  }
  std::optional<std::string> stored_token(const Peer& p) {
    return store::kv_get_string(p.store(), store::kv_keys::PRESENCE_TOKEN).value();
  }
  // Call this before dereferencing server_.presence_token(), which is empty until the publishing
  // request has been handled.
  bool published(const Peer& p) {
    return server_.wait_until([&] { return server_.presence_token(p.me.device_id).has_value(); });
  }
  // Waits for at least `n` requests in total. The server's count is cumulative over every peer of
  // the test and includes a request whose answer is still held.
  bool requests(const std::string& op, std::size_t n) {
    return server_.wait_until([&] { return server_.received(op) >= n; });
  }
  // Starts from the defaults and overwrites whatever settings were stored.
  static void share(store::Store& s, bool on) {
    store::Settings settings = store::Settings::defaults();
    settings.share_presence = on;
    ASSERT_TRUE(store::kv_put(s, store::kv_keys::SETTINGS, settings));
  }
  // `change` runs last, just before saving, so it can override any field set here.
  static void contact(store::Store& s, const std::string& user, std::optional<std::string> token,
                      const std::function<void(store::Contact&)>& change = {}) {
    store::Contact c;
    c.user_id = user;
    c.presence_token = std::move(token);
    if (change) change(c);
    ASSERT_TRUE(store::save_contact(s, c));
  }
  // Counts what has been recorded so far without waiting; wait for the run or event concerned
  // first.
  static std::size_t count(const Peer& p, std::string_view name) {
    auto all = p.events->log.entries();
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const Event& e) { return e.name == name; }));
  }
  static bool saw(const Peer& p, const std::string& payload) {
    return p.events->log.wait_count([&](const Event& e) { return e.name == events::PRESENCE && e.payload == payload; });
  }

  testserver::TestServer server_;
  // Held by pointer, so the reference peer() returns stays valid when a second peer makes the
  // vector grow. Declared after the server, so the peers are released before it.
  std::vector<std::unique_ptr<Peer>> peers_;
};

// 128 bits at four bits a digit make 32 digits, so the number zero must still print as 32 zeros.
TEST(PresenceToken, ThirtyTwoLowerHexDigitsEvenForSmallNumbers) {
  ZeroRandom zero;
  EXPECT_EQ(presence::new_presence_token(zero), std::string(32, '0'));
  const std::string token = presence::new_presence_token(system_random());
  EXPECT_EQ(token.size(), 32u);
  EXPECT_TRUE(std::all_of(token.begin(), token.end(), [](char c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); }));
}

TEST_F(PresenceTest, TokenIsStoredBeforeItIsPublishedAndKeptAfter) {
  // Set before the client opens, so the on-connect run stops between storing its token and getting
  // it accepted, the only moment at which the order of the two can be seen.
  server_.set_request_fault("set_presence_token", testserver::RequestFault::held);
  Peer& a = peer("a");
  ASSERT_TRUE(requests("set_presence_token", 1));
  const auto token = stored_token(a);
  ASSERT_TRUE(token) << "stored before the request was answered";
  EXPECT_FALSE(server_.presence_token(a.me.device_id));
  // The fault is cleared before the held request is released, so the later run below is not held
  // as well.
  server_.set_request_fault("set_presence_token", testserver::RequestFault::none);
  server_.release_held();
  ASSERT_TRUE(requests("watch_presence", 1));
  EXPECT_EQ(server_.presence_token(a.me.device_id), token);

  ASSERT_TRUE(send(a));
  EXPECT_EQ(stored_token(a), token);
  // Two of each: one from the on-connect run, one from send().
  EXPECT_EQ(server_.received("set_presence_token"), 2u);
  EXPECT_EQ(server_.received("set_active"), 2u);
  EXPECT_TRUE(watched(a).empty()) << "no contact has a token";
  EXPECT_EQ(count(a, events::PRESENCE_OFF), 0u);
}

TEST_F(PresenceTest, SharingOffWithdrawsAndStopsWatching) {
  Peer& a = peer("a", [](store::Store& s) {
    share(s, false);
    ASSERT_TRUE(store::kv_set_string(s, store::kv_keys::PRESENCE_TOKEN, std::string(32, 'a')));
  });
  ASSERT_TRUE(requests("watch_presence", 1));
  // Plants an entry that no contact accounts for, so an empty map afterwards proves that the run
  // cleared it.
  presence(a).watch.with([](auto& m) { m["t"] = "u"; });
  ASSERT_TRUE(send(a));
  // The on-connect run and send() each make both requests: switching sharing off is itself
  // published, not merely left unsent.
  EXPECT_EQ(server_.received("set_presence_token"), 2u);
  EXPECT_EQ(server_.received("watch_presence"), 2u);
  EXPECT_EQ(server_.received("set_active"), 0u);
  EXPECT_FALSE(server_.presence_token(a.me.device_id));
  EXPECT_TRUE(watched(a).empty());
  EXPECT_EQ(count(a, events::PRESENCE_OFF), 2u);
  EXPECT_EQ(stored_token(a), std::string(32, 'a')) << "the token stays stored";
}

TEST_F(PresenceTest, ActivityIsKeptAlwaysAndReportedOnlyWhileSharing) {
  for (const bool sharing : {true, false}) {
    Peer& p = peer(sharing ? "on" : "off", [&](store::Store& s) { share(s, sharing); });
    // Both peers use one server and its counts add up: the first pass waits for one watch request,
    // the second for its own on top, which makes two.
    ASSERT_TRUE(requests("watch_presence", sharing ? 1 : 2));
    const auto before = server_.received("set_active");
    ASSERT_TRUE(run(*p.client, presence::set_user_active(presence(p), false)));
    EXPECT_FALSE(presence(p).user_active) << sharing;
    EXPECT_EQ(server_.received("set_active"), before + (sharing ? 1 : 0)) << sharing;
  }
}

TEST_F(PresenceTest, UnreadableSettingsMeanSharingOff) {
  // A lone brace is not valid JSON, so the settings exist but can't be decoded.
  Peer& a = peer("a", [](store::Store& s) { ASSERT_TRUE(store::kv_set_string(s, store::kv_keys::SETTINGS, "{")); });
  ASSERT_TRUE(requests("watch_presence", 1));
  EXPECT_EQ(server_.received("set_active"), 0u);
  EXPECT_FALSE(server_.presence_token(a.me.device_id));
  EXPECT_FALSE(stored_token(a)) << "no token made";
}

TEST_F(PresenceTest, OfflineDoesNothing) {
  register_offline("a");
  // Built by hand because peer() waits for the connection to come online, which never happens
  // here.
  Peer a{{}, open("a"), events_};
  presence(a).watch.with([](auto& m) { m["t"] = "u"; });
  EXPECT_TRUE(send(a));
  // The planted entry survives: an offline run returns before touching the watch list, unlike a
  // run with sharing off, which empties it.
  EXPECT_EQ(watched(a), (std::map<std::string, std::string>{{"t", "u"}}));
  EXPECT_FALSE(stored_token(a));
}

TEST_F(PresenceTest, WatchesUnblockedContactsAndMapsReportsToThem) {
  Peer& b = peer("b");
  ASSERT_TRUE(published(b));
  const std::string tb = *server_.presence_token(b.me.device_id);
  // Four contacts, of which one qualifies: the others are blocked, without a token, or a group.
  // Each excluded one that has a token has its own, so a wrong entry would show in the map.
  Peer& a = peer("a", [&](store::Store& s) {
    contact(s, b.me.user_id, tb);
    contact(s, "blocked", std::string(32, '1'), [](store::Contact& c) { c.blocked = true; });
    contact(s, "tokenless", std::nullopt);
    contact(s, "g_0123456789abcdef0123456789abcdef", std::string(32, '2'),
            [](store::Contact& c) { c.group.emplace(); });
  });
  const std::string online = R"({"userId":")" + b.me.user_id + R"(","online":true,"lastSeen":null})";
  ASSERT_TRUE(saw(a, online)) << "the answer to watch_presence, lastSeen null when absent";
  EXPECT_EQ(watched(a), (std::map<std::string, std::string>{{tb, b.me.user_id}}));

  // B turns inactive: the server pushes the change.
  ASSERT_TRUE(run(*b.client, ask(*b.client, proto::request::SetActive{false})));
  // The pattern stops before the value of lastSeen, since the server's time can't be known in
  // advance.
  ASSERT_TRUE(a.events->log.wait_count([&](const Event& e) {
    return e.name == events::PRESENCE && e.payload->find(R"("online":false,"lastSeen":)") != std::string::npos;
  }));

  const std::size_t before = count(a, events::PRESENCE);
  // Each dropped report has a single cause: first an unknown token while the account is active,
  // then the watched token once it is inactive. on_presence never waits, so the count can be
  // compared right away.
  presence::on_presence(presence(a), {std::string(32, '9'), true, 5});
  a.client->active = false;
  presence::on_presence(presence(a), {tb, true, 5});
  EXPECT_EQ(count(a, events::PRESENCE), before) << "unknown token, background account";
}

TEST_F(PresenceTest, RotationPublishesANewTokenAndResendsTheProfile) {
  Peer& b = peer("b");
  Peer& a = peer("a", [&](store::Store& s) {
    // B is marked as already having the profile, so a further send shows that the mark was
    // cleared.
    contact(s, b.me.user_id, std::nullopt, [](store::Contact& c) {
      c.last_ts = 1;
      c.trusted = true;
      c.profile_sent = true;
      c.presence_sent = true;
    });
  });
  ASSERT_TRUE(published(a));
  const auto first = server_.presence_token(a.me.device_id);
  const auto profile_sent = [&] { return store::load_contact(a.store(), b.me.user_id).value()->profile_sent; };

  // A change of another rule keeps the token and re-sends the profile.
  const std::size_t sends = server_.received("send");
  presence::apply_privacy_change_task(account(*a.client).presence, false);
  ASSERT_TRUE(requests("send", sends + 1));
  EXPECT_EQ(server_.presence_token(a.me.device_id), first);
  // Wait until the profile is marked as sent again; otherwise the next step could begin while this
  // one's send is still under way and miscount it.
  ASSERT_TRUE(eventually(profile_sent));

  // Blocking someone, or a change of the presence rule, rotates it.
  for (const auto& begin_rotation : {presence::rotate_presence_token_task,
                            +[](const std::shared_ptr<presence::Presence>& p) {
                              // The plus sign turns the lambda into a plain function pointer, the
                              // same type as the other entry, as the braced list requires.
                              presence::apply_privacy_change_task(p, true);
                            }}) {
    // The old token and the count are read before the task starts, because it runs in the
    // background and may finish at once.
    const auto old = stored_token(a);
    const std::size_t n = server_.received("send");
    begin_rotation(account(*a.client).presence);
    ASSERT_TRUE(requests("send", n + 1)) << "the profile went out again";
    EXPECT_NE(stored_token(a), old);
    EXPECT_EQ(server_.presence_token(a.me.device_id), stored_token(a));
    ASSERT_TRUE(eventually(profile_sent));
  }

  // The tasks return nothing, so a failure can only be seen in the log. Each task has its own
  // message, and both must appear.
  LineCapture lines(presence::log());
  server_.set_request_fault("set_presence_token", testserver::RequestFault::empty_res);
  presence::rotate_presence_token_task(account(*a.client).presence);
  presence::apply_privacy_change_task(account(*a.client).presence, true);
  ASSERT_TRUE(eventually([&] {
    return lines.holds("durum anahtarı yenilenemedi: ") && lines.holds("gizlilik değişikliği uygulanamadı: ");
  }));
}

TEST_F(PresenceTest, OverlappingRunsEndWithTheLastSetting) {
  // The contact's token gives the first run something to watch, so the empty map at the end is the
  // second run's doing.
  Peer& a = peer("a", [](store::Store& s) { contact(s, "c", std::string(32, 'c')); });
  ASSERT_TRUE(requests("watch_presence", 1));
  // Holding set_active stops the first run after it has read the settings but before it watches,
  // the window in which a later change could be overtaken.
  server_.set_request_fault("set_active", testserver::RequestFault::held);
  auto first = start(*a.client, presence::send_presence(presence(a)));
  ASSERT_TRUE(requests("set_active", 2)) << "the first run read sharing on";
  share(a.store(), false);
  auto second = start(*a.client, presence::send_presence(presence(a)));
  // Once the account's strand has run the second run as far as it can go, it
  // has sent nothing: it waits for the first.
  run(*a.client, []() -> boost::asio::awaitable<void> { co_return; }());
  // The one waiting request is the first run's held set_active.
  EXPECT_EQ(a.client->pending_requests.with([](const PendingRequests& p) { return p.waiting.size(); }), 1u);
  server_.set_request_fault("set_active", testserver::RequestFault::none);
  server_.release_held();
  ASSERT_TRUE(first.get());
  ASSERT_TRUE(second.get());
  EXPECT_FALSE(server_.presence_token(a.me.device_id));
  EXPECT_TRUE(watched(a).empty()) << "the first run's watch list came before the second's withdrawal";
  // One each from the on-connect run, the first run and the second run.
  EXPECT_EQ(server_.received("watch_presence"), 3u);
}

}  // namespace
}  // namespace lumbrio::client::testing
