// Stopping a client from each state it can be in: every task ends, waiting
// requests fail with "bağlantı koptu", and nothing holds the Client afterwards.
#include "tests/support/client_fixture.h"

#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/client/session/texts.h"

#include <future>

namespace lumbrio::client::testing {
namespace {

namespace asio = boost::asio;

class StopTest : public ServerTest {
 protected:
  // Stops `client` `times` times, waits until it has stopped and until the
  // last reference the test itself held is the only one that went.
  void stop_and_free(std::shared_ptr<Client> client, int times, const char* proves) {
    for (int i = 0; i < times; ++i) client->stop();
    EXPECT_TRUE(client->stopping()) << proves;
    // stopped() is a coroutine, so it is spawned on the task runtime and waited for through a
    // future, with a limit that turns a stuck task into a failure.
    auto stopped = asio::co_spawn(runtime().tasks, client->stopped(), asio::use_future);
    ASSERT_EQ(stopped.wait_for(PATIENCE), std::future_status::ready) << proves;
    // The fixture's accounts hold the client as well; unless they are dropped, the weak pointer
    // below could not expire.
    std::erase_if(accounts_, [&](const std::shared_ptr<Account>& a) { return a->client == client; });
    std::weak_ptr<Client> gone = client;
    client.reset();
    // Polled rather than checked once, because a finishing task may let go of its reference
    // slightly later on another thread.
    EXPECT_TRUE(eventually([&] { return gone.expired(); })) << proves;
  }

  // Kept by the test as well as given to the fixture, so that a row can see through `busy` when an
  // envelope has reached the handler.
  std::shared_ptr<RecordingHandler> holding_ = std::make_shared<RecordingHandler>();
};

INSTANTIATE_TEST_SUITE_P(AbsentMembers, StopTest, ::testing::Values(false), absent_member_name);

TEST_P(StopTest, EveryTaskEndsAndTheClientIsFreed) {
  holding_->hold = true;
  handler_ = holding_;
  struct Row {
    const char* proves;
    std::function<std::shared_ptr<Client>()> arrange;
    int stops = 1;
  };
  std::future<Result<proto::Response>> pending;
  // The arrange functions run one by one in the loop, not while the table is built, so the order
  // matters: the server's silence carries over, and rows that need a session switch it off first.
  const Row rows[] = {
      {"during back-off: the sleep is cancelled",
       [&] {
         register_offline("backoff");
         auto c = open("backoff");
         EXPECT_TRUE(wait_sleeping(*clock_, timings_.backoff_first));
         return c;
       }},
      {"during sign-in: the handshake's wait for the server is cancelled",
       [&] {
         register_at(server_, "signin");
         server_.set_silent(true);
         auto c = open("signin");
         EXPECT_TRUE(wait_sleeping(*clock_, timings_.handshake_frame));  // waits for the challenge
         return c;
       }},
      {"during a request: it fails with the connection lost",
       [&] {
         server_.set_silent(false);
         auto c = online("request");
         // Silenced only after the client is online: the sign-in needs answers, the request must
         // get none.
         server_.set_silent(true);
         proto::Request req = proto::request::GetDevices{"someone"};
         pending = start(*c, ask(*c, std::move(req)));
         EXPECT_TRUE(eventually([&] {  // waits for the answer
           return !c->pending_requests.with([](const PendingRequests& p) { return p.waiting.empty(); });
         }));
         return c;
       }},
      {"during envelope handling: the handler's wait is cancelled",
       [&] {
         server_.set_silent(false);
         Me to;
         auto c = online("envelope", &to);
         auto from = online("sender");
         EXPECT_TRUE(ask_now(*from, send_request(to, {"1"})));
         EXPECT_TRUE(eventually([&] { return holding_->busy.load() == 1; }));
         return c;
       }},
      {"twice: the second stop changes nothing", [&] { return online("twice"); }, 2},
  };
  for (const auto& row : rows) {
    auto client = row.arrange();
    // The pointer is moved in, since a copy left in this loop would keep the client alive and fail
    // the check that it is freed.
    stop_and_free(std::move(client), row.stops, row.proves);
    // True only after the row that starts a request. get() empties the future again, so the rows
    // after it skip this part.
    if (pending.valid()) {
      ASSERT_EQ(pending.wait_for(PATIENCE), std::future_status::ready) << row.proves;
      auto answer = pending.get();
      ASSERT_FALSE(answer) << row.proves;
      EXPECT_EQ(answer.error().text(), CONNECTION_LOST_TEXT) << row.proves;
    }
  }
}

}  // namespace
}  // namespace lumbrio::client::testing
