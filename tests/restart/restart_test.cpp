// Two test hosts over one in-process test server, killed with SIGKILL at
// moments a seed picks and started again on their own profiles. Whatever the
// moment: every text a sender stored arrives exactly once, none stays
// "sending", none fails unasked, and nothing fails to decrypt.
//
// CI runs each row once with its default sizes. LUMBRIO_RESTART_SEEDS (how
// many seeds per row), LUMBRIO_RESTART_ROUNDS (kills per row) and
// LUMBRIO_RESTART_TEXTS (texts per round) make a longer local run;
// LUMBRIO_RESTART_SEED repeats the run of one seed (a failure prints it).
#include "proto/json_codec.h"
#include "proto/json_writer.h"
#include "tests/process/headless_peer.h"
#include "tests/server/test_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace lumbrio::restart_testing {

struct MessageRow {
  std::string id;
  std::string body;
  bool from_me = false;
  std::string status;
};

struct AppState {
  std::optional<std::string> user_id;
};

}  // namespace lumbrio::restart_testing

namespace lumbrio::proto::json {

template <>
struct Record<restart_testing::MessageRow> {
  using R = restart_testing::MessageRow;
  static constexpr std::string_view name = "MessageRow";
  static constexpr auto fields = std::tuple{field("id", &R::id), field("body", &R::body, defaulted),
                                            field("fromMe", &R::from_me, defaulted),
                                            field("status", &R::status, defaulted)};
};
template <>
struct Record<restart_testing::AppState> {
  using A = restart_testing::AppState;
  static constexpr std::string_view name = "AppState";
  static constexpr auto fields = std::tuple{field("userId", &A::user_id, defaulted | null_default)};
};

}  // namespace lumbrio::proto::json

namespace lumbrio::restart_testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using desktop::testing::HeadlessPeer;
using desktop::testing::wait_for;

// How long a row may take to settle after its last start.
constexpr auto SETTLE = 60s;
constexpr std::string_view UNDECRYPTABLE = "mesaj çözülemedi";

unsigned env_number(const char* name, unsigned fallback) {
  const char* value = std::getenv(name);
  if (!value || !*value) return fallback;
  return static_cast<unsigned>(std::strtoul(value, nullptr, 10));
}

std::string json_text(std::string_view text) {
  proto::json::Writer w;
  w.string(text);
  return std::move(w).take();
}

// One person: a home that outlives its hosts, the host running now, and the
// texts whose sending it answered.
class Person {
 public:
  Person(fs::path home, std::string name) : home_(std::move(home)), name_(std::move(name)) {}

  void start() {
    HeadlessPeer::Options options;
    options.args = {"--credentials", (home_ / "credentials").string()};
    options.output_name = "host-" + std::to_string(++starts_) + ".out";
    std::string why;
    host_ = HeadlessPeer::start(program(), home_, std::move(options), &why);
    ASSERT_TRUE(host_) << name_ << " did not start: " << why;
    outputs_.push_back(host_->output());
  }
  // SIGKILL from any thread; the host's own thread reaps it afterwards.
  // A host that did not start has failed its test already: the calls below
  // then do nothing and answer nothing.
  void send_kill() const {
    if (host_) host_->send_kill();
  }
  void kill() {
    if (host_) host_->kill();
    host_.reset();
  }

  std::optional<std::string> invoke(std::string_view cmd, std::string_view args, std::string* error = nullptr) {
    if (!host_) return std::nullopt;
    return host_->invoke(cmd, args, error);
  }

  void register_at(const testserver::TestServer& server) {
    std::string error;
    const std::string args = R"({"name":)" + json_text(name_) + R"(,"serverUrl":)" + json_text(server.address()) + "}";
    ASSERT_TRUE(invoke("register", args, &error)) << error;
    auto state = invoke("app_state", "{}");
    ASSERT_TRUE(state);
    auto parsed = proto::json::from_json<AppState>(*state);
    ASSERT_TRUE(parsed && parsed->user_id);
    user_ = *parsed->user_id;
  }

  void open_conversation(const Person& with) {
    ASSERT_TRUE(invoke("open_conversation", R"({"userId":)" + json_text(with.user_) + "}"));
  }

  // False when the host went away before it answered.
  bool send(const Person& to, std::string body) {
    std::string error;
    const auto sent =
        invoke("send_message", R"({"conv":)" + json_text(to.user_) + R"(,"body":)" + json_text(body) + "}", &error);
    if (sent) {
      answered_.push_back(std::move(body));
      return true;
    }
    EXPECT_TRUE(error.empty()) << name_ << " refused a text: " << error;
    return false;
  }

  // A small file with `caption` as its text; false as send() is.
  bool send_file(const Person& to, std::string caption) {
    std::string error;
    const std::string headers = R"({"x-conv":)" + json_text(to.user_) + R"(,"x-name":"note.txt","x-caption":)" +
                                json_text(caption) + "}";
    const auto sent = host_ ? host_->invoke_raw("send_file_bytes", headers, "bytes of " + caption, &error) : std::nullopt;
    if (sent) {
      answered_.push_back(std::move(caption));
      return true;
    }
    EXPECT_TRUE(error.empty()) << name_ << " refused a file: " << error;
    return false;
  }

  std::vector<MessageRow> messages_with(const Person& other) {
    auto page = invoke("messages", R"({"conv":)" + json_text(other.user_) + R"(,"limit":5000})");
    if (!page) return {};
    auto rows = proto::json::from_json<std::vector<MessageRow>>(*page);
    return rows ? std::move(*rows) : std::vector<MessageRow>{};
  }

  // The lines of every run of this person's hosts that tell of a decryption failure.
  std::vector<std::string> undecryptable_lines() const {
    std::vector<std::string> found;
    for (const auto& output : outputs_) {
      std::istringstream lines(desktop::testing::read_text(output));
      for (std::string line; std::getline(lines, line);)
        if (line.find(UNDECRYPTABLE) != std::string::npos) found.push_back(output.filename().string() + ": " + line);
    }
    return found;
  }

  const std::string& name() const { return name_; }
  const std::vector<std::string>& answered() const { return answered_; }

 private:
  static fs::path program() {
    const char* path = std::getenv("LUMBRIO_HEADLESS");
    return path ? fs::path(path) : fs::path();
  }

  fs::path home_;
  std::string name_;
  std::string user_;
  int starts_ = 0;
  std::unique_ptr<HeadlessPeer> host_;
  std::vector<fs::path> outputs_;
  std::vector<std::string> answered_;
};

// A temporary folder inside the system's temporary folder, removed at the end.
class TempHome {
 public:
  TempHome() {
    std::string pattern = (fs::temp_directory_path() / "lumbrio-restart-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
  }
  ~TempHome() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Sizes {
  unsigned rounds;  // kills in the row
  unsigned texts;   // texts per round
};

// Kills `victim` once `delay` has passed, unless the round ended first.
class Killer {
 public:
  Killer(Person& victim, std::chrono::milliseconds delay)
      : thread_([&victim, delay](std::stop_token stop) {
          const auto at = std::chrono::steady_clock::now() + delay;
          while (!stop.stop_requested() && std::chrono::steady_clock::now() < at) std::this_thread::sleep_for(1ms);
          victim.send_kill();
        }) {}
  void wait() { thread_.join(); }

 private:
  std::jthread thread_;
};

class RestartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(home_.path().empty());
    server_.start();
    for (Person* p : {&a_, &b_}) {
      ASSERT_NO_FATAL_FAILURE(p->start());
      ASSERT_NO_FATAL_FAILURE(p->register_at(server_));
    }
    ASSERT_NO_FATAL_FAILURE(a_.open_conversation(b_));
    ASSERT_NO_FATAL_FAILURE(b_.open_conversation(a_));
  }

  std::chrono::milliseconds moment(std::mt19937& random, int from_ms, int to_ms) {
    return std::chrono::milliseconds(std::uniform_int_distribution<int>(from_ms, to_ms)(random));
  }

  // Sends texts from `from` to `to` until they are all asked for or the host is gone.
  void send_texts(Person& from, const Person& to, const std::string& tag, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
      if (!from.send(to, tag + "-" + std::to_string(i))) return;
    }
  }

  // A round: `victim` dies at a seeded moment while `work` runs
  // (or after it); then `before_start` runs and it starts again.
  void round(Person& victim, std::chrono::milliseconds delay, const std::function<void()>& work,
             const std::function<void()>& before_start = [] {}) {
    Killer killer(victim, delay);
    work();
    killer.wait();
    victim.kill();
    before_start();
    ASSERT_NO_FATAL_FAILURE(victim.start());
  }

  // Waits until both sides agree, then checks every rule.
  void settle_and_check() {
    const bool settled = wait_for([&] { return settled_pair(a_, b_) && settled_pair(b_, a_); }, SETTLE);
    check_pair(a_, b_);
    check_pair(b_, a_);
    EXPECT_TRUE(settled) << "not settled within " << SETTLE.count() << " s of the last start";
    for (const Person* p : {&a_, &b_}) {
      const auto lines = p->undecryptable_lines();
      EXPECT_TRUE(lines.empty()) << p->name() << " failed to decrypt " << lines.size() << " times, first: "
                                 << (lines.empty() ? "" : lines.front());
    }
  }

  // Every own text has left "sending" and is at the receiver.
  bool settled_pair(Person& from, Person& to) {
    std::map<std::string, int> received;
    for (const auto& m : to.messages_with(from))
      if (!m.from_me) ++received[m.body];
    for (const auto& m : from.messages_with(to)) {
      if (!m.from_me) continue;
      if (m.status == "sending" || !received.contains(m.body)) return false;
    }
    for (const auto& body : from.answered())
      if (!received.contains(body)) return false;
    return true;
  }

  void check_pair(Person& from, Person& to) {
    std::map<std::string, int> sent;
    for (const auto& m : from.messages_with(to)) {
      if (!m.from_me) continue;
      ++sent[m.body];
      EXPECT_NE(m.status, "sending") << from.name() << ": " << m.body;
      EXPECT_NE(m.status, "failed") << from.name() << ": " << m.body;
    }
    std::map<std::string, int> received;
    for (const auto& m : to.messages_with(from))
      if (!m.from_me) ++received[m.body];
    for (const auto& body : from.answered()) EXPECT_EQ(sent[body], 1) << from.name() << " stored " << body;
    for (const auto& [body, count] : sent) {
      EXPECT_EQ(count, 1) << from.name() << " stored twice: " << body;
      EXPECT_EQ(received[body], 1) << to.name() << " got " << body << " " << received[body] << " times";
    }
    for (const auto& [body, count] : received)
      EXPECT_TRUE(sent.contains(body)) << to.name() << " got a text never stored: " << body;
  }

  TempHome home_;
  testserver::TestServer server_;
  Person a_{home_.path() / "a", "Ada"};
  Person b_{home_.path() / "b", "Bora"};
};

enum class Scenario {
  sender_killed_mid_flush,
  receiver_killed_mid_catch_up,
  both_killed_alternately,
  killed_between_storing_and_queueing,
};

struct Row {
  const char* name;
  Scenario scenario;
  Sizes sizes;  // CI's
};
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class RestartRows : public RestartTest, public ::testing::WithParamInterface<Row> {
 protected:
  void run(Scenario scenario, std::mt19937& random, const Sizes& sizes) {
    switch (scenario) {
      case Scenario::sender_killed_mid_flush:
        for (unsigned r = 0; r < sizes.rounds && !HasFatalFailure(); ++r) {
          const std::string tag = "s" + std::to_string(r);
          round(a_, moment(random, 0, 1500), [&] { send_texts(a_, b_, tag, sizes.texts); });
        }
        return;
      case Scenario::receiver_killed_mid_catch_up:
        b_.kill();
        for (unsigned r = 0; r < sizes.rounds && !HasFatalFailure(); ++r) send_texts(a_, b_, "c" + std::to_string(r), sizes.texts);
        ASSERT_TRUE(wait_for([&] { return none_sending(a_, b_); }, SETTLE));
        ASSERT_NO_FATAL_FAILURE(b_.start());
        for (unsigned r = 0; r < sizes.rounds && !HasFatalFailure(); ++r) round(b_, moment(random, 0, 1500), [] {});
        return;
      case Scenario::both_killed_alternately:
        for (unsigned r = 0; r < sizes.rounds && !HasFatalFailure(); ++r) {
          Person& victim = r % 2 == 0 ? a_ : b_;
          const std::string tag = "r" + std::to_string(r);
          round(victim, moment(random, 0, 1500), [&] {
            for (unsigned i = 0; i < sizes.texts; ++i) {
              if (!a_.send(b_, tag + "-ab-" + std::to_string(i))) break;
              if (!b_.send(a_, tag + "-ba-" + std::to_string(i))) break;
            }
          });
        }
        return;
      case Scenario::killed_between_storing_and_queueing:
        // A file is stored at once and queued once its upload is done: the
        // server holds the upload, so the kill falls between the two, with
        // texts going out meanwhile.
        for (unsigned r = 0; r < sizes.rounds && !HasFatalFailure(); ++r) {
          const std::string tag = "f" + std::to_string(r);
          const std::size_t puts = server_.received("blob_put");
          server_.set_request_fault("blob_put", testserver::RequestFault::held);
          ASSERT_TRUE(a_.send_file(b_, tag));
          ASSERT_TRUE(server_.wait_until([&] { return server_.received("blob_put") > puts; }));
          round(
              a_, moment(random, 0, 500), [&] { send_texts(a_, b_, tag, sizes.texts); },
              [&] {
                server_.set_request_fault("blob_put", testserver::RequestFault::none);
                server_.release_held();
              });
        }
        return;
    }
  }

  static bool none_sending(Person& from, const Person& to) {
    for (const auto& m : from.messages_with(to))
      if (m.from_me && m.status == "sending") return false;
    return true;
  }
};

TEST_P(RestartRows, NothingIsLostShownTwiceOrUndecryptable) {
  const Row& row = GetParam();
  const Sizes sizes{env_number("LUMBRIO_RESTART_ROUNDS", row.sizes.rounds),
                    env_number("LUMBRIO_RESTART_TEXTS", row.sizes.texts)};
  const unsigned seed = env_number("LUMBRIO_RESTART_SEED", std::random_device{}());
  SCOPED_TRACE("seed " + std::to_string(seed) + " (LUMBRIO_RESTART_SEED repeats it)");
  std::mt19937 random(seed);
  run(row.scenario, random, sizes);
  if (HasFatalFailure()) return;
  settle_and_check();
}

const Row ROWS[] = {
    {"SenderKilledMidFlush", Scenario::sender_killed_mid_flush, {3, 150}},
    {"ReceiverKilledMidCatchUp", Scenario::receiver_killed_mid_catch_up, {3, 150}},
    {"BothKilledAlternately", Scenario::both_killed_alternately, {12, 100}},
    {"KilledBetweenStoringAndQueueing", Scenario::killed_between_storing_and_queueing, {3, 50}},
};

std::vector<Row> seeded_rows() {
  std::vector<Row> rows;
  const unsigned seeds = std::max(1u, env_number("LUMBRIO_RESTART_SEEDS", 1));
  for (unsigned s = 0; s < seeds; ++s) rows.insert(rows.end(), std::begin(ROWS), std::end(ROWS));
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, RestartRows, ::testing::ValuesIn(seeded_rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name) + "_" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace lumbrio::restart_testing
