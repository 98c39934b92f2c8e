// The session's parts over a scripted socket, with the test clock: the
// writer's order and pings, the frame clock behind the idle limit, and the
// single-message reads of the handshake.
#include "tests/support/client_fixture.h"

#include "apps/desktop/client/session/connection.h"
#include "apps/desktop/client/session/writer.h"

#include <boost/asio/io_context.hpp>

namespace lumbrio::client::testing {
namespace {

namespace asio = boost::asio;

// A WebSocket whose incoming frames, control frames and failures the test scripts.
class ScriptedSocket final : public net::WebSocket {
 public:
  // Waits until a frame is scripted. An empty pop means that abort() closed the queue; otherwise
  // the popped Result is passed on as it is, whether it holds a text or a failure.
  asio::awaitable<Result<std::string>> read() override {
    auto frame = co_await incoming_.pop();
    if (!frame) co_return fail("bağlantı kesildi");
    co_return std::move(*frame);
  }
  // The flag is looked at on each call, so a test can break a socket that worked so far; a refused
  // text is not added to `written`.
  asio::awaitable<Result<>> write(std::string text) override {
    if (fail_writes) co_return fail("yazılamadı");
    written.push_back(std::move(text));
    co_return Result<>{};
  }
  asio::awaitable<Result<>> ping() override {
    ++pings;
    co_return Result<>{};
  }
  asio::awaitable<void> close() override { co_return; }
  // Closing the queue releases a read that is still waiting, which then ends with an error instead
  // of hanging.
  void abort() override {
    aborted = true;
    incoming_.close();
  }
  void on_control(std::function<void()> callback) override { control_ = std::move(callback); }
  bool read_waits() const override { return true; }
  void on_read_wait(std::function<void()>) override {}

  void arrive(Result<std::string> frame) { incoming_.try_push(std::move(frame)); }
  // Needs a callback set through on_control() first: calling an empty std::function throws. The
  // tests therefore build the Connection before they send a control frame.
  void control_frame() { control_(); }

  std::vector<std::string> written;
  int pings = 0;
  bool fail_writes = false;
  bool aborted = false;

 private:
  AsyncQueue<Result<std::string>> incoming_;
  std::function<void()> control_;
};

// Everything runs on the test's own thread, and only while settle() polls, so nothing happens
// between two statements of a test. After poll() runs out of work the io_context counts as
// stopped, and restart() is what lets the next poll run handlers. The members are public because
// the table rows call them from lambdas.
class SessionPartsTest : public ::testing::Test {
 public:
  // Runs what is ready on the test's own thread.
  void settle() { io_.poll(); io_.restart(); }
  template <class T>
  std::shared_ptr<std::optional<T>> start(asio::awaitable<T> task) {
    // The slot is shared with the completion handler, so neither side can outlive it. While it is
    // empty the coroutine is still running.
    auto out = std::make_shared<std::optional<T>>();
    asio::co_spawn(io_, std::move(task), [out](std::exception_ptr e, T value) {
      // Thrown from a handler, the exception leaves poll() and surfaces in the test through
      // settle().
      if (e) std::rethrow_exception(e);
      *out = std::move(value);
    });
    settle();
    return out;
  }
  // `done` is captured by reference and must stay in scope until the task has ended or can no
  // longer be polled.
  void start_void(asio::awaitable<void> task, bool& done) {
    asio::co_spawn(io_, std::move(task), [&done](std::exception_ptr e) {
      if (e) std::rethrow_exception(e);
      done = true;
    });
    settle();
  }
  // Moving the clock is not enough: the coroutines it wakes run only when the context is polled.
  void advance(std::chrono::milliseconds d) {
    clock_->advance(d);
    settle();
  }

  asio::io_context io_;
  std::shared_ptr<net::ManualClock> clock_ = std::make_shared<net::ManualClock>();
};

TEST_F(SessionPartsTest, WriterSendsInOrderAndPingsEveryInterval) {
  auto socket = std::make_shared<ScriptedSocket>();
  auto queue = std::make_shared<FrameQueue>(FRAME_QUEUE_CAPACITY);
  bool ended = false;
  start_void(run_writer(socket, queue, clock_, 25s), ended);
  for (const char* f : {"bir", "iki", "üç"}) queue->try_push(f);
  settle();
  EXPECT_EQ(socket->written, (std::vector<std::string>{"bir", "iki", "üç"}));
  EXPECT_EQ(socket->pings, 0);
  // Checked on both sides of the limit: nothing at 24 s, the first ping at 25 s, the second at 50
  // s.
  advance(24s);
  EXPECT_EQ(socket->pings, 0);
  advance(1s);
  EXPECT_EQ(socket->pings, 1);
  advance(25s);
  EXPECT_EQ(socket->pings, 2);

  // A failed send ends the writer and shuts its queue, so later frames are refused.
  socket->fail_writes = true;
  queue->try_push("dört");
  settle();
  EXPECT_TRUE(ended);
  EXPECT_FALSE(queue->try_push("beş"));
}

TEST_F(SessionPartsTest, IdleLimitCountsFromTheLastFrameOfAnyKind) {
  auto owned = std::make_unique<ScriptedSocket>();
  // The Connection takes ownership; the raw pointer stays usable for scripting as long as `conn`
  // lives.
  auto* socket = owned.get();
  Connection conn(std::move(owned), clock_);
  bool idle = false;
  start_void(conn.watch_idle(70s), idle);
  advance(60s);
  socket->control_frame();  // a pong at 60 s
  advance(60s);
  // 120 s have passed since the start but only 60 s since the pong, so the 70 s limit now lies at
  // 130 s.
  EXPECT_FALSE(idle);
  // arrive() merely queues the text; the Connection learns of it through a read, so one has to be
  // under way.
  auto read = start(conn.read());
  socket->arrive(std::string("{}"));  // a text frame at 120 s
  settle();
  ASSERT_TRUE(read->has_value());
  // The text frame at 120 s moves the limit to 190 s: at 189 s the connection still stands, one
  // second later it is idle.
  advance(69s);
  EXPECT_FALSE(idle);
  advance(1s);
  EXPECT_TRUE(idle);
  EXPECT_TRUE(conn.went_idle());
  EXPECT_TRUE(socket->aborted);
}

TEST_F(SessionPartsTest, SettingTheSystemClockMovesNeitherPingsNorTheIdleLimit) {
  auto socket = std::make_shared<ScriptedSocket>();
  auto queue = std::make_shared<FrameQueue>(FRAME_QUEUE_CAPACITY);
  bool writer_ended = false;
  start_void(run_writer(socket, queue, clock_, 25s), writer_ended);
  auto owned = std::make_unique<ScriptedSocket>();
  auto* read_side = owned.get();
  Connection conn(std::move(owned), clock_);
  bool idle = false;
  start_void(conn.watch_idle(70s), idle);

  advance(20s);
  // 3,600,000 ms is one hour. A delay measured on the wall clock would now be an hour too long,
  // yet the ping due at 25 s comes after the next 5 s.
  clock_->set_wall(clock_->now_ms() - 3'600'000);  // an hour back
  advance(5s);
  EXPECT_EQ(socket->pings, 1);
  advance(44s);
  EXPECT_FALSE(idle);
  advance(1s);
  EXPECT_TRUE(idle) << "70 s after the last frame, whatever the wall clock says";
  EXPECT_TRUE(read_side->aborted);
  EXPECT_EQ(socket->pings, 2);
  // Closes the queue and polls once more while `writer_ended`, which the writer's completion sets
  // by reference, is still in scope.
  queue->close();
  settle();
}

TEST_F(SessionPartsTest, HandshakeReadsNameWhatWentWrong) {
  struct Row {
    const char* proves;
    std::function<void(ScriptedSocket&, SessionPartsTest&)> act;
    std::string error_start;
  };
  const Row rows[] = {
      {"15 s without a frame", [](ScriptedSocket&, SessionPartsTest& t) { t.advance(15s); },
       std::string(NO_ANSWER_TEXT)},
      {"a ping restarts the 15 s, a silence after it still ends the wait",
       [](ScriptedSocket& s, SessionPartsTest& t) {
         // The control frame at 14 s moves the limit to 29 s: at 28 s the socket is still open,
         // and the last second ends the wait.
         t.advance(14s);
         s.control_frame();
         t.advance(14s);
         EXPECT_FALSE(s.aborted);
         t.advance(1s);
       },
       std::string(NO_ANSWER_TEXT)},
      {"the server closed the connection",
       [](ScriptedSocket& s, SessionPartsTest& t) {
         s.arrive(fail(std::string(net::CLOSED_TEXT)));
         t.settle();
       },
       std::string(net::CLOSED_TEXT)},
      {"a frame that is no server message",
       [](ScriptedSocket& s, SessionPartsTest& t) {
         s.arrive(std::string(R"({"t":"hello"})"));
         t.settle();
       },
       "unknown variant `hello`"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.proves);
    auto owned = std::make_unique<ScriptedSocket>();
    auto* socket = owned.get();
    Connection conn(std::move(owned), clock_);
    // start() polls once, so the read is already waiting, with its time limit running, when the
    // row acts.
    auto msg = start(recv_server_msg(conn, 15s));
    row.act(*socket, *this);
    // Two layers are checked: the optional is filled once the coroutine has finished, and the
    // Result inside it must be a failure.
    ASSERT_TRUE(msg->has_value());
    ASSERT_FALSE(**msg);
    // rfind() from position 0 can match only at the beginning, which makes this a prefix test; the
    // text may go on after the expected part, as a parser's message can.
    EXPECT_EQ((**msg).error().text().rfind(row.error_start, 0), 0u) << (**msg).error().text();
  }
}

}  // namespace
}  // namespace lumbrio::client::testing
