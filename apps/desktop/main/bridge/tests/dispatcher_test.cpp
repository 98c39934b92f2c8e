// The dispatcher's road over a small table of its own: order on the serial
// lane, tasks beside it, accounts held by their tasks, answers and events for
// pages that come and go.
#include "apps/desktop/client/session/async_queue.h"
#include "apps/desktop/main/bridge/tests/bridge_fixture.h"
#include "apps/desktop/net/blocking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>

namespace lumbrio::bridge::testing {
namespace {

using namespace table;
using K = Answer::Kind;

// Bodies are plain functions, so what they share with the test is global.
client::AsyncQueue<bool>* gate = nullptr;
std::atomic<int> busy{0};
std::atomic<int> most_busy{0};
std::atomic<int> off_pool{0};

// Does blocking work before it answers its number.
boost::asio::awaitable<Answer> echo(Call& call) {
  most_busy = std::max(most_busy.load(), ++busy);
  const std::uint32_t n = call.args.get<std::uint32_t>(0);
  auto& pool = call.client->blocking;
  const auto text = co_await net::run_blocking(pool, [n, &pool] {
    if (!pool.get_executor().running_in_this_thread()) ++off_pool;
    return std::to_string(n);
  });
  --busy;
  co_return Answer::json(text);
}

// Waits for the test, then names the account it runs on.
boost::asio::awaitable<Answer> held(Call& call) {
  co_await gate->pop();
  co_return Answer::json("\"" + call.client->profile + "\"");
}

client::testing::Notebook<int>* parked = nullptr;

// Marks that it waits, then waits for the test.
boost::asio::awaitable<Answer> held_in_line(Call& call) {
  parked->add(1);
  co_return co_await held(call);
}

// Names the account it runs on, at once.
boost::asio::awaitable<Answer> whose(Call& call) { co_return Answer::json("\"" + call.client->profile + "\""); }

// Tells what is left of its payload and what it was given.
boost::asio::awaitable<Answer> secret(Call& call) {
  const std::string& left = std::get<JsonPayload>(call.invoke.payload).text;
  co_return Answer::json("\"" + std::string(left.empty() ? "wiped" : "kept") + " " +
                         std::string(call.args.get<SecretBytes>(0).view()) + "\"");
}

const Command SMALL[] = {
    at_once("echo", Bound::account, {{"n", ArgType::u32}}).with(echo),
    at_once("secret", Bound::none, {{"word", ArgType::secret_text}, {"n", ArgType::u32}}).with(secret),
    task("held", Bound::account).with(held),
    at_once("held_in_line", Bound::account).with(held_in_line),
    at_once("whose", Bound::account).with(whose),
};

class SmallTable : public BridgeTest {
 protected:
  void SetUp() override {
    gate = &gate_;
    parked = &parked_;
    busy = 0;
    most_busy = 0;
    off_pool = 0;
    activate(open("p1"));
    start(SMALL);
  }
  void TearDown() override { gate_.close(); }

  client::AsyncQueue<bool> gate_;
  client::testing::Notebook<int> parked_;
};

TEST_F(SmallTable, AtOnceCommandsAnswerInArrivalOrderWhileATaskWaits) {
  const std::uint64_t waiting = invoke_json("held", "{}");
  constexpr std::uint32_t COUNT = 200;
  for (std::uint32_t i = 0; i < COUNT; ++i) invoke_json("echo", "{\"n\":" + std::to_string(i) + "}");
  ASSERT_TRUE(page_->answers.wait_count([](const Answered& a) { return a.text != "\"p1\""; }, COUNT));

  const auto answers = page_->answers.entries();
  ASSERT_EQ(answers.size(), COUNT) << "the task still waits";
  for (std::uint32_t i = 0; i < COUNT; ++i) EXPECT_EQ(answers[i].text, std::to_string(i));
  EXPECT_EQ(most_busy.load(), 1) << "one at-once command at a time";
  EXPECT_EQ(off_pool.load(), 0) << "blocking work only on the blocking pool";

  gate_.try_push(true);
  EXPECT_EQ(answer_of(waiting).text, "\"p1\"");
}

TEST_F(SmallTable, ASecretArgumentLeavesNoTextInThePayload) {
  EXPECT_EQ(call("secret", R"({"word":"gizli parola","n":1})").text, R"("wiped gizli parola")");
  EXPECT_EQ(call("secret", R"({"word":5,"n":1})").text,
            "invalid args `word` for command `secret`: invalid type: integer `5`, expected a string");
}

TEST_F(SmallTable, ProgramEndsWhileAnAtOnceCommandWaits) {
  invoke_json("held_in_line", "{}");
  ASSERT_TRUE(parked_.wait_count([](int) { return true; }));
  runtime().stop();  // returns: the waiting command holds up neither pool
}

TEST_F(SmallTable, TaskKeepsItsAccountAcrossASwitch) {
  const std::uint64_t waiting = invoke_json("held", "{}");
  activate(open("p2"));
  gate_.try_push(true);
  EXPECT_EQ(answer_of(waiting).text, "\"p1\"");
  gate_.try_push(true);
  EXPECT_EQ(call("held").text, "\"p2\"") << "a new task takes the new account";
}

// A command waiting on the lane behind another keeps the account that was
// active when it arrived, whatever became active before its turn.
TEST_F(SmallTable, AnAtOnceCommandRunsOnTheAccountActiveWhenItArrived) {
  const std::uint64_t first = invoke_json("held_in_line", "{}");
  ASSERT_TRUE(parked_.wait_count([](int) { return true; }));
  const std::uint64_t queued = invoke_json("whose", "{}");
  activate(open("p2"));
  const std::uint64_t after = invoke_json("whose", "{}");
  gate_.try_push(true);
  EXPECT_EQ(answer_of(first).text, "\"p1\"");
  EXPECT_EQ(answer_of(queued).text, "\"p1\"") << "it arrived before the switch";
  EXPECT_EQ(answer_of(after).text, "\"p2\"");
}

TEST_F(SmallTable, AnswerForADetachedPageIsDropped) {
  client::testing::Notebook<int> delivered;
  auto to_page = std::make_shared<Resolver>(link_->resolver(page_->answers_to_me(1)));
  dispatcher_->dispatch(Invoke{.name = "held",
                               .payload = JsonPayload{},
                               .headers = {},
                               .caller = "main",
                               .resolver = Resolver([&, to_page](Answer a) {
                                 to_page->answer(std::move(a));
                                 delivered.add(1);
                               })});
  hub_->detach(link_);
  gate_.try_push(true);
  ASSERT_TRUE(delivered.wait_count([](int) { return true; }));
  EXPECT_TRUE(page_->answers.entries().empty());
}

TEST(Resolver, SecondAnswerIsAProgrammingError) {
  int answers = 0;
  Resolver r([&](Answer) { ++answers; });
  r.answer(Answer::null());
  EXPECT_THROW(r.answer(Answer::null()), std::logic_error);
  EXPECT_EQ(answers, 1);
}

TEST(EventHub, BroadcastsToAllAndAddressesByLabel) {
  EventHub hub;
  auto main_page = std::make_shared<RecordingPage>();
  auto camera_page = std::make_shared<RecordingPage>();
  auto main_link = hub.attach("main", main_page->events_to_me());
  hub.attach("kamera", camera_page->events_to_me());
  client::EventSink& sink = hub;  // what every account's environment holds

  sink.emit("account-switched", std::nullopt);
  hub.emit_to("kamera", "call-snapshot", "{\"a\":1}");
  hub.detach(main_link);
  hub.emit("accounts", std::nullopt);

  using client::testing::Event;
  EXPECT_EQ(main_page->events.entries(), (std::vector<Event>{{"account-switched", std::nullopt}}));
  EXPECT_EQ(camera_page->events.entries(), (std::vector<Event>{{"account-switched", std::nullopt},
                                                               {"call-snapshot", "{\"a\":1}"},
                                                               {"accounts", std::nullopt}}));
  EXPECT_FALSE(main_link->attached());
}

}  // namespace
}  // namespace lumbrio::bridge::testing
