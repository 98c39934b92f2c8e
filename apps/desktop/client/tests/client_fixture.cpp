// The client test fixture.
#include "apps/desktop/client/tests/client_fixture.h"

#include "apps/desktop/client/client_log.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/open_store.h"
#include "e2ee/e2ee_state.h"
#include "e2ee/one_time_keys.h"

#include <spdlog/sinks/base_sink.h>

#include <algorithm>

namespace lumbrio::client::testing {

namespace asio = boost::asio;

// ---- TestClock ------------------------------------------------------------

asio::awaitable<void> TestClock::sleep(std::chrono::milliseconds d) {
  {
    std::lock_guard lock(mutex_);
    pending_.insert(d.count());
    requested_.push_back(d);
  }
  cv_.notify_all();
  struct Settle {
    TestClock* clock;
    std::chrono::milliseconds d;
    ~Settle() { clock->settle(d); }
  } settle{this, d};
  co_await manual_.sleep(d);
}

void TestClock::settle(std::chrono::milliseconds d) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = pending_.find(d.count()); it != pending_.end()) pending_.erase(it);
  }
  cv_.notify_all();
}

bool TestClock::wait_sleeping(std::chrono::milliseconds d, std::size_t count) {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, PATIENCE, [&] { return pending_.count(d.count()) >= count; });
}

std::vector<std::chrono::milliseconds> TestClock::requested() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

// ---- Recording hooks and handler ------------------------------------------

asio::awaitable<void> RecordingHooks::flush_outbox(Client&) {
  calls.add("flush_outbox");
  co_return;
}

asio::awaitable<void> RecordingHooks::finish_send(Client&, std::string message_id) {
  calls.add("finish_send " + message_id);
  co_return;
}

asio::awaitable<void> RecordingHooks::run_housekeeping(std::shared_ptr<Client>) {
  calls.add("run_housekeeping");
  co_return;
}

asio::awaitable<Result<>> RecordingHooks::send_presence(Client&) {
  calls.add("send_presence");
  if (presence_error) co_return *presence_error;
  co_return Result<>{};
}

asio::awaitable<EnvelopeOutcome> RecordingHandler::handle_envelope(Client&, const proto::InEnvelope& envelope) {
  const int now = ++busy;
  int seen = most_busy.load();
  while (now > seen && !most_busy.compare_exchange_weak(seen, now)) {
  }
  handled.add(envelope.id);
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

void ClientTest::restart() {
  runtime().stop();
  runtimes_.push_back(std::make_unique<Runtime>());
}

void ClientTest::write_identity(const std::string& profile, const Me& me, const e2ee::Account& account) {
  auto st = raw_store(profile);
  ASSERT_TRUE(store::kv_put(*st, store::kv_keys::ME, me));
  ASSERT_TRUE(store::kv_set_account(*st, e2ee::pickle_account(account, st->pickle_key().bytes())));
}

Me ClientTest::register_at(testserver::TestServer& server, const std::string& profile, unsigned one_time_keys) {
  auto account = e2ee::Account::create();
  auto batch = e2ee::generate_one_time_keys(account, one_time_keys, true);
  std::vector<testserver::SignedKey> keys;
  for (const auto& k : batch.keys) keys.push_back({k.key_id, k.key, k.signature});
  std::optional<testserver::SignedKey> fallback;
  if (batch.fallback_key)
    fallback = testserver::SignedKey{batch.fallback_key->key_id, batch.fallback_key->key,
                                     batch.fallback_key->signature};
  const auto device = server.register_device(account.identity_key(), account.signing_key(), keys, fallback);
  account.mark_keys_published();
  Me me{device.user_id, device.device_id, server.address()};
  write_identity(profile, me, account);
  return me;
}

Me ClientTest::register_offline(const std::string& profile) {
  auto account = e2ee::Account::create();
  Me me{"u-" + profile, "d-" + profile, "ws://127.0.0.1:1/ws"};
  write_identity(profile, me, account);
  return me;
}

}  // namespace lumbrio::client::testing
