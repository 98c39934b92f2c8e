// The client test fixture.
#include "apps/desktop/client/tests/client_fixture.h"

#include "apps/desktop/client/client_log.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/open_store.h"
#include "e2ee/e2ee_state.h"
#include "e2ee/one_time_keys.h"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>
#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <thread>

namespace lumbrio::client::testing {

namespace asio = boost::asio;

// ---- TestClock ------------------------------------------------------------

// A timer that never expires by itself: advance() cancels it once it is due,
// and Asio's own cancellation of the wait still works.
struct TestClock::Sleeper {
  // The expiry lies at the far end of the steady clock, so real time plays no part; `at` is the
  // due time on the test clock and `asked` the length of the sleep.
  Sleeper(const asio::any_io_executor& ex, std::int64_t at, std::int64_t asked)
      : timer(ex, asio::steady_timer::time_point::max()), deadline(at), duration(asked) {}
  asio::steady_timer timer;
  std::int64_t deadline;
  // Kept beside the deadline because wait_sleeping() looks for sleepers by the length they asked
  // for.
  std::int64_t duration;
  // Guarded by mutex_; it is how sleep() tells a finished sleep from a cancelled one.
  bool due = false;
};

std::int64_t TestClock::now_ms() {
  std::lock_guard lock(mutex_);
  return now_;
}

// Registers a sleeper and suspends until advance() reaches its deadline. With now_ at 1000, a
// sleep of 500 ms is due at 1500: advance(499) leaves it parked and one more millisecond wakes it.
asio::awaitable<void> TestClock::sleep(std::chrono::milliseconds d) {
  auto ex = co_await asio::this_coro::executor;
  std::shared_ptr<Sleeper> s;
  {
    std::lock_guard lock(mutex_);
    // Zero and negative sleeps are recorded too, though they return without a sleeper.
    requested_.push_back(d);
    if (d.count() > 0) {
      s = std::make_shared<Sleeper>(ex, now_ + d.count(), d.count());
      sleepers_.push_back(s);
    }
  }
  cv_.notify_all();
  if (!s) co_return;
  boost::system::error_code ec;
  // Both advance() and Asio's own cancellation end the wait with operation_aborted, so the error
  // code cannot tell them apart; the due flag read below does.
  co_await s->timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  bool due = false;
  {
    std::lock_guard lock(mutex_);
    due = s->due;
    std::erase(sleepers_, s);
  }
  cv_.notify_all();
  if (!due) throw boost::system::system_error(asio::error::operation_aborted);
}

// Moves the time and wakes the sleepers it reaches, earliest deadline first. From 0 with sleepers
// due at 100 and 50, advance(120) posts the wake for 50, then the one for 100; a sleep started
// afterwards counts from 120.
void TestClock::advance(std::chrono::milliseconds d) {
  std::vector<std::shared_ptr<Sleeper>> fire;
  {
    std::lock_guard lock(mutex_);
    now_ += d.count();
    for (auto& s : sleepers_)
      if (!s->due && s->deadline <= now_) fire.push_back(s);
    std::stable_sort(fire.begin(), fire.end(), [](auto& a, auto& b) { return a->deadline < b->deadline; });
    // Marked while the lock is still held: from here on parked() no longer counts them and a
    // second advance() does not fire them again.
    for (auto& s : fire) s->due = true;
  }
  // The cancel runs on the timer's own executor because an Asio timer must not be used from two
  // threads at once; on a strand it also cannot run before sleep() has begun its wait.
  for (auto& s : fire) asio::post(s->timer.get_executor(), [s] { s->timer.cancel(); });
}

// Takes no lock itself: the caller must hold mutex_, as wait_sleeping() does while its predicate
// runs.
std::size_t TestClock::parked(std::int64_t duration) const {
  return static_cast<std::size_t>(std::count_if(sleepers_.begin(), sleepers_.end(), [&](auto& s) {
    return !s->due && s->duration == duration;
  }));
}

// Waits in real time, at most PATIENCE, for `count` or more sleepers of exactly this length. Call
// it before advance(), which cannot wake a sleep that begins later.
bool TestClock::wait_sleeping(std::chrono::milliseconds d, std::size_t count) {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, PATIENCE, [&] { return parked(d.count()) >= count; });
}

std::vector<std::chrono::milliseconds> TestClock::requested() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

// ---- Recording hooks and handler ------------------------------------------

asio::awaitable<void> RecordingHooks::flush_outbox(Client&) {
  note("flush_outbox");
  co_return;
}

asio::awaitable<void> RecordingHooks::finish_send(Client&, std::string message_id) {
  note("finish_send " + message_id);
  co_return;
}

asio::awaitable<void> RecordingHooks::run_housekeeping(std::shared_ptr<Client>) {
  note("run_housekeeping");
  co_return;
}

asio::awaitable<Result<>> RecordingHooks::send_presence(Client&) {
  note("send_presence");
  if (presence_error) co_return *presence_error;
  co_return Result<>{};
}

asio::awaitable<EnvelopeOutcome> RecordingHandler::handle_envelope(Client&, const proto::InEnvelope& envelope) {
  const int now = ++busy;
  int seen = most_busy.load();
  // Raises the peak without a lock: a failed exchange reloads seen, and the loop ends once the
  // stored peak is at least as high as this call's count.
  while (now > seen && !most_busy.compare_exchange_weak(seen, now)) {
  }
  handled.add(envelope.id);
  // The envelope is already in handled, so a test can see that it arrived while the handler is
  // still held here.
  if (hold) co_await gate_.pop();
  --busy;
  co_return decide ? decide(envelope) : EnvelopeOutcome::handled();
}

// ---- LogCapture -----------------------------------------------------------

namespace {

class NotebookSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit NotebookSink(std::shared_ptr<Notebook<std::string>> lines) : lines_(std::move(lines)) {}

 protected:
  // Keeps the bare message, without the time and level a pattern would add; base_sink calls this
  // with its mutex held.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    lines_->add(std::string(msg.payload.data(), msg.payload.size()));
  }
  void flush_() override {}

 private:
  std::shared_ptr<Notebook<std::string>> lines_;
};

}  // namespace

LogCapture::LogCapture() : lines_(std::make_shared<Notebook<std::string>>()) {
  auto sink = std::make_shared<NotebookSink>(lines_);
  log().sinks().push_back(sink);
  sink_ = sink;
}

LogCapture::~LogCapture() {
  auto& sinks = log().sinks();
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
}

bool LogCapture::wait_for(std::string_view text, std::size_t count) const {
  return lines_->wait_count([&](const std::string& line) { return line.find(text) != std::string::npos; }, count);
}

bool wait_conn(const RecordingEvents& events, std::string_view status, std::size_t count) {
  // The payload is a JSON string, so the quotes belong to the text compared.
  const std::string payload = "\"" + std::string(status) + "\"";
  return events.log.wait_count([&](const Event& e) { return e.name == "conn" && e.payload == payload; }, count);
}

// ---- ClientTest -----------------------------------------------------------

ClientTest::ClientTest() { runtimes_.push_back(std::make_unique<Runtime>()); }

ClientTest::~ClientTest() {
  for (auto& r : runtimes_) r->stop();
}

ClientEnv ClientTest::env() {
  return ClientEnv{
      .runtime = runtime().tasks.get_executor(),
      .blocking = runtime().blocking,
      .app_handle = events_,
      .clock = clock_,
      .timings = timings_,
      .hooks = hooks_,
      .envelope_handler = handler_,
  };
}

Result<std::shared_ptr<Client>> ClientTest::try_open(const std::string& profile) {
  return open_store(env(), folder(profile), profile, credentials_);
}

// Records the failure and then throws, since a gtest ASSERT cannot be used in a function that
// returns a value.
std::shared_ptr<Client> ClientTest::open(const std::string& profile) {
  auto client = try_open(profile);
  if (!client) {
    ADD_FAILURE() << "open failed: " << client.error().text();
    throw std::runtime_error("open failed");
  }
  return *client;
}

std::unique_ptr<store::Store> ClientTest::raw_store(const std::string& profile) {
  auto opened = store::open_profile_store(folder(profile), profile, credentials_);
  if (!opened) throw std::runtime_error("store open failed: " + opened.error().text());
  return std::move(opened->store);
}

// The stopped runtime stays in the list, so executors still held from it refer to a live object
// until the fixture ends.
void ClientTest::restart() {
  runtime().stop();
  runtimes_.push_back(std::make_unique<Runtime>());
}

void ClientTest::write_identity(const std::string& profile, const Me& me, const e2ee::Account& account) {
  auto st = raw_store(profile);
  ASSERT_TRUE(store::kv_put(*st, store::kv_keys::ME, me));
  ASSERT_TRUE(store::kv_set_account(*st, e2ee::pickle_account(account, st->pickle_key().bytes())));
}

Me ClientTest::register_at(testserver::TestServer& server, const std::string& profile, unsigned one_time_keys,
                           std::string address) {
  auto account = e2ee::Account::create();
  auto batch = e2ee::generate_one_time_keys(account, one_time_keys, true);
  std::vector<testserver::SignedKey> keys;
  for (const auto& k : batch.keys) keys.push_back({k.key_id, k.key, k.signature});
  std::optional<testserver::SignedKey> fallback;
  if (batch.fallback_key)
    fallback = testserver::SignedKey{batch.fallback_key->key_id, batch.fallback_key->key,
                                     batch.fallback_key->signature};
  const auto device = server.register_device(account.identity_key(), account.signing_key(), keys, fallback);
  // Has to come before write_identity(), which pickles the account: the stored copy must already
  // count these keys as published.
  account.mark_keys_published();
  Me me{device.user_id, device.device_id, address.empty() ? server.address() : std::move(address)};
  write_identity(profile, me, account);
  return me;
}

// Writes an identity that was registered with no server: profile "a" becomes user "u-a" with
// device "d-a".
Me ClientTest::register_offline(const std::string& profile) {
  auto account = e2ee::Account::create();
  Me me{"u-" + profile, "d-" + profile, "ws://127.0.0.1:1/ws"};
  write_identity(profile, me, account);
  return me;
}

}  // namespace lumbrio::client::testing

namespace lumbrio::client::testing {

testserver::Options server_options(bool nulls_for_absent, testserver::Transport transport) {
  testserver::Options o;
  o.transport = transport;
  o.nulls_for_absent = nulls_for_absent;
  return o;
}

asio::awaitable<Result<proto::Response>> ask(Client& client, proto::Request req) {
  co_return co_await request(client, std::move(req));
}

ServerTest::ServerTest() : server_(server_options(GetParam())) {
  server_.start();
  hooks_ = recording_hooks_;
}

// Registers the profile, opens it and waits for its ONLINE event. Earlier events stay in the log,
// so sessions_ is a running total: the first client waits for one event, the second for two.
std::shared_ptr<Client> ServerTest::online(const std::string& profile, Me* me_out, unsigned one_time_keys) {
  const Me me = register_at(server_, profile, one_time_keys);
  if (me_out) *me_out = me;
  auto client = open(profile);
  EXPECT_TRUE(wait_conn(*events_, conn_status::ONLINE, ++sessions_));
  return client;
}

// Expects the clients to have lost their connections already. It waits until that many sleep in
// the first backoff, then ends it: after two online() calls, reconnect(2) raises sessions_ from 2
// to 4 and waits for the fourth ONLINE event.
void ServerTest::reconnect(std::size_t clients) {
  ASSERT_TRUE(clock_->wait_sleeping(timings_.backoff_first, clients));
  clock_->advance(timings_.backoff_first);
  sessions_ += clients;
  ASSERT_TRUE(wait_conn(*events_, conn_status::ONLINE, sessions_));
}

std::string absent_member_name(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "WrittenAsNull" : "LeftOut";
}

// Each body goes unchanged into an envelope of its own, so two bodies give two envelopes for the
// same device.
proto::Request send_request(const Me& to, const std::vector<std::string>& bodies) {
  proto::request::Send send;
  send.to_user = to.user_id;
  for (const auto& body : bodies) {
    proto::OutEnvelope out;
    out.to_device = to.device_id;
    out.ciphertext.kind = proto::Ciphertext::NORMAL;
    out.ciphertext.body = body;
    send.envelopes.push_back(std::move(out));
  }
  return send;
}

// Polls about every millisecond of real time, not of the test clock. The condition is tested
// before the time limit, so one that already holds succeeds at once.
bool eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + PATIENCE;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace lumbrio::client::testing
