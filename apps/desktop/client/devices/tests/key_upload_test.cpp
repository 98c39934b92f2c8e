// One-time-key top-up: triggered by the server's count at ready and by
// "keys_low", one upload at a time, keys counted as published only once the
// server took them.
#include "tests/support/client_fixture.h"

#include "apps/desktop/client/session/connection.h"

#include <set>

namespace lumbrio::client::testing {
namespace {

namespace asio = boost::asio;

class KeyUploadTest : public ServerTest {
 public:
  // Claims one of `owner`'s keys from `by`; the server then reports the rest to the owner.
  void claim_from(Client& by, const Me& owner) {
    ASSERT_TRUE(ask_now(by, proto::request::ClaimKey{owner.device_id}));
  }
  std::size_t keys_held(const Me& me) { return server_.device(me.device_id)->one_time_keys.size(); }
  std::size_t distinct_key_ids(const Me& me) {
    std::set<std::string> ids;
    const auto device = server_.device(me.device_id);
    for (const auto& k : device->one_time_keys) ids.insert(k.key_id);
    return ids.size();
  }
};

INSTANTIATE_TEST_SUITE_P(AbsentMembers, KeyUploadTest, ::testing::Values(false, true), absent_member_name);

TEST_P(KeyUploadTest, ReadyCountDecidesTheFirstTopUp) {
  struct Row {
    const char* proves;
    unsigned held;
    std::size_t uploads;
  };
  const Row rows[] = {
      {"26 left: nothing to do", 26, 0},
      {"25 left: back to 50", 25, 1},
      {"none left: 50 new", 0, 1},
  };
  std::size_t uploads = 0;
  std::size_t n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.proves);
    Me me;
    auto client = online("p" + std::to_string(n++), &me, row.held);
    uploads += row.uploads;
    if (row.uploads) {
      ASSERT_TRUE(server_.wait_until([&] { return keys_held(me) == 50; }));
      EXPECT_EQ(distinct_key_ids(me), 50u);
    }
    // Presence is the on-connect work's last step.
    ASSERT_TRUE(recording_hooks_->calls.wait_count([](auto& c) { return c == "send_presence"; }, n));
    EXPECT_EQ(server_.received("upload_one_time_keys"), uploads);
  }
  EXPECT_TRUE(server_.protocol_errors().empty());
}

TEST_P(KeyUploadTest, KeysLowUploadsOnceAtATimeAndOffersUnacceptedKeysAgain) {
  Me a_me;
  auto a = online("a", &a_me, 26);
  auto b = online("b");

  claim_from(*b, a_me);  // 25 left: one notice, one upload
  ASSERT_TRUE(server_.wait_until([&] { return keys_held(a_me) == 50; }));
  EXPECT_EQ(server_.received("upload_one_time_keys"), 1u);
  // The client is done with it once the accepted keys are marked and saved.
  ASSERT_TRUE(eventually([&] { return !devices(*a).uploading_keys.load(); }));

  // The server takes no upload now: while one waits, a second notice is dropped.
  server_.set_request_fault("upload_one_time_keys", testserver::RequestFault::silent);
  for (int i = 0; i < 25; ++i) claim_from(*b, a_me);  // 25 left again
  ASSERT_TRUE(server_.wait_until([&] { return server_.received("upload_one_time_keys") == 2; }));
  claim_from(*b, a_me);  // 24 left: another notice while the upload waits
  // A's own answer comes after that notice on A's connection: the notice has been seen.
  ASSERT_TRUE(ask_now(*a, proto::request::GetDevices{a_me.user_id}));
  ASSERT_TRUE(wait_sleeping(*clock_, timings_.request));
  clock_->advance(timings_.request);
  ASSERT_TRUE(logs_.wait_for(std::string("anahtar yüklenemedi: ") + std::string(NO_ANSWER_TEXT)));
  EXPECT_EQ(server_.received("upload_one_time_keys"), 2u);
  ASSERT_TRUE(eventually([&] { return !devices(*a).uploading_keys.load(); }));

  // The keys the server never took are offered again with the next top-up.
  server_.set_request_fault("upload_one_time_keys", testserver::RequestFault::none);
  claim_from(*b, a_me);  // 23 left
  ASSERT_TRUE(server_.wait_until([&] { return keys_held(a_me) == 50; }));
  EXPECT_EQ(server_.received("upload_one_time_keys"), 3u);
  EXPECT_EQ(distinct_key_ids(a_me), 50u);
}

TEST_P(KeyUploadTest, PublishedMarkIsSavedBeforeTheUploadCountsAsDone) {
  Me a_me;
  auto a = online("a", &a_me, 26);
  auto b = online("b");
  // The account's first save (before the upload) passes, every later one fails.
  ASSERT_TRUE(a->store->lock().conn().exec(
      "CREATE TABLE saves (n INTEGER); INSERT INTO saves VALUES (0);"
      "CREATE TRIGGER second_save_fails BEFORE INSERT ON kv WHEN NEW.k = 'account' BEGIN"
      " UPDATE saves SET n = n + 1; SELECT RAISE(ABORT, 'disk dolu') WHERE (SELECT n FROM saves) >= 2; END;"));
  claim_from(*b, a_me);  // 25 left
  ASSERT_TRUE(server_.wait_until([&] { return keys_held(a_me) == 50; }));
  ASSERT_TRUE(logs_.wait_for("hesap kaydedilemedi, yeniden denenecek"));
  EXPECT_TRUE(devices(*a).uploading_keys.load()) << "not done while the mark is only in memory";

  ASSERT_TRUE(a->store->lock().conn().exec("DROP TRIGGER second_save_fails;"));
  ASSERT_TRUE(wait_sleeping(*clock_, timings_.backoff_first));
  clock_->advance(timings_.backoff_first);
  ASSERT_TRUE(eventually([&] { return !devices(*a).uploading_keys.load(); }));

  // After a restart the uploaded keys count as published: none would go up twice.
  restart();
  events_ = std::make_shared<RecordingEvents>();
  a = open("a");
  ASSERT_TRUE(wait_conn(*events_, conn_status::ONLINE));
  const auto unpublished = run(*a, [](Client& c) -> asio::awaitable<std::size_t> {
    auto e2ee = co_await c.e2ee.lock();
    co_return (*e2ee)->olm_account().unpublished_one_time_keys().size();
  }(*a));
  EXPECT_EQ(unpublished, 0u);
}

TEST_P(KeyUploadTest, LeavingAccountUploadsNothing) {
  Me a_me;
  auto a = online("a", &a_me, 26);
  auto b = online("b");
  a->leaving = true;
  claim_from(*b, a_me);
  // A's own request answers after the notice on A's connection; the top-up
  // would have asked before it.
  ASSERT_TRUE(ask_now(*a, proto::request::GetDevices{a_me.user_id}));
  ASSERT_TRUE(ask_now(*a, proto::request::GetDevices{a_me.user_id}));
  EXPECT_EQ(server_.received("upload_one_time_keys"), 0u);
}

}  // namespace
}  // namespace lumbrio::client::testing
