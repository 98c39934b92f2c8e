// Where a batch of incoming envelopes ends, with the receive loop's socket
// stood in for: at ACK_BATCH_MAX, when the receive loop wakes the queue, and
// once the reader waits for the peer, never while it still has bytes to
// read; envelopes that come while one is being handled wait their turn.
#include "tests/support/client_fixture.h"

#include "apps/desktop/client/session/envelope_queue.h"

#include <fmt/format.h>

namespace lumbrio::client::testing {
namespace {

namespace asio = boost::asio;

// A socket whose reader waits for the peer when the test says so.
class StandInSocket final : public net::WebSocket {
 public:
  asio::awaitable<Result<std::string>> read() override { co_return fail("okunmaz"); }
  asio::awaitable<Result<>> write(std::string) override { co_return Result<>{}; }
  asio::awaitable<Result<>> ping() override { co_return Result<>{}; }
  asio::awaitable<void> close() override { co_return; }
  void abort() override {}
  void on_control(std::function<void()>) override {}
  bool read_waits() const override { return waits.load(); }
  void on_read_wait(std::function<void()>) override {}

  std::atomic<bool> waits{false};
};

// Records each envelope and each batch's ids; holds the envelope `hold_id` until released.
class BatchRecorder final : public EnvelopeHandler {
 public:
  asio::awaitable<EnvelopeOutcome> handle_envelope(Client&, const proto::InEnvelope& envelope) override {
    handled.add(envelope.id);
    if (envelope.id == hold_id) co_await gate.pop();
    co_return EnvelopeOutcome::handled();
  }
  asio::awaitable<Result<>> end_batch(Client&, std::span<const std::string> ids) override {
    batches.add(std::vector<std::string>(ids.begin(), ids.end()));
    co_return Result<>();
  }

  Notebook<std::string> handled;
  Notebook<std::vector<std::string>> batches;
  std::string hold_id;
  AsyncQueue<bool> gate;
};

std::vector<std::string> ids(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i < to; ++i) out.push_back(fmt::format("e{}", i));
  return out;
}

class EnvelopeBatchTest : public ClientTest {
 public:
  EnvelopeBatchTest() {
    handler_ = recorder_;
    register_offline("a");
    client_ = open("a");
    client_->live_socket.with([&](std::shared_ptr<net::WebSocket>& slot) { slot = socket_; });
  }

  // On the strand, as the receive loop hands over what it read.
  void arrive(const std::vector<std::string>& list) {
    run(*client_, [](Client& client, std::vector<std::string> list) -> asio::awaitable<void> {
      for (auto& id : list) {
        proto::InEnvelope envelope;
        envelope.id = std::move(id);
        client.envelope_queue->try_push(std::move(envelope));
      }
      co_return;
    }(*client_, list));
  }
  void settle() {
    run(*client_, []() -> asio::awaitable<void> { co_return; }());
  }
  bool handled(std::size_t n) {
    return recorder_->handled.wait_until([&](const std::vector<std::string>& all) { return all.size() >= n; });
  }

  std::shared_ptr<BatchRecorder> recorder_ = std::make_shared<BatchRecorder>();
  std::shared_ptr<StandInSocket> socket_ = std::make_shared<StandInSocket>();
  std::shared_ptr<Client> client_;
};

// The receive loop wakes the queue when it waits for the peer or reads a
// frame that is not an envelope: either ends the open batch.
TEST_F(EnvelopeBatchTest, ABatchEndsAtItsBoundAndWhenTheReceiveLoopWakesIt) {
  arrive(ids(0, 300));
  ASSERT_TRUE(handled(300));
  settle();
  EXPECT_EQ(recorder_->handled.entries(), ids(0, 300));
  using Batches = std::vector<std::vector<std::string>>;
  EXPECT_EQ(recorder_->batches.entries(), Batches{ids(0, ACK_BATCH_MAX)})
      << "the rest stay open while the reader has bytes to read";

  client_->envelope_queue->wake();
  ASSERT_TRUE(recorder_->batches.wait_until([](const Batches& all) { return all.size() == 2; }));
  EXPECT_EQ(recorder_->batches.entries().back(), ids(ACK_BATCH_MAX, 300));
}

TEST_F(EnvelopeBatchTest, EnvelopesThatComeWhileOneIsHandledFollowItInTheSameBatch) {
  recorder_->hold_id = "e1";
  arrive(ids(0, 3));
  ASSERT_TRUE(handled(2));
  arrive(ids(3, 5));
  socket_->waits = true;  // the reader has read everything meanwhile
  recorder_->gate.try_push(true);
  ASSERT_TRUE(recorder_->batches.wait_until([](const auto& all) { return !all.empty(); }));
  settle();
  EXPECT_EQ(recorder_->handled.entries(), ids(0, 5));
  EXPECT_EQ(recorder_->batches.entries(), std::vector<std::vector<std::string>>{ids(0, 5)})
      << "one batch, ended once the queue ran dry with nothing more to read";
}

}  // namespace
}  // namespace lumbrio::client::testing
