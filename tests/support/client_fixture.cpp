// The client test fixture.
#include "tests/support/client_fixture.h"

#include "apps/desktop/client/account/messaging_hooks.h"
#include "apps/desktop/client/devices/decrypt_envelope.h"
#include "apps/desktop/client/housekeeping/housekeeping.h"
#include "apps/desktop/client/session/client_log.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/open_store.h"
#include "tests/support/registered_profile.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <thread>
#include <utility>

namespace lumbrio::client::testing {

namespace asio = boost::asio;

// Runs real client accounts inside a test and records what they do. ClientTest::env() hands the
// shared clock, events and hooks to open_account; the opened account is then kept by the fixture,
// and its client listed at the current Runtime. Clients work on that runtime's pools and leave
// traces in Notebooks, which the test's thread waits on, or polls through eventually(). Teardown
// has a fixed order: clients stop, pools join, accounts are released, and the pools are destroyed
// last.
bool wait_sleeping(const net::ManualClock& clock, std::chrono::milliseconds d, std::size_t count) {
  return eventually([&] { return clock.sleepers(d) >= count; });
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

// The call is recorded even when it fails, and presence_error stays set, so each later call fails
// too until the test clears it.
asio::awaitable<Result<>> RecordingHooks::send_presence(Client&) {
  note("send_presence");
  if (presence_error) co_return *presence_error;
  co_return Result<>{};
}

asio::awaitable<EnvelopeOutcome> RecordingHandler::handle_envelope(Client&, const proto::InEnvelope& envelope) {
  // Keeps the highest number of handlings that overlapped. Two calls at once get 1 and 2, and
  // most_busy ends at 2 whichever stores first: a failed exchange reloads `seen`, and the loop
  // ends once the stored value is at least `now`.
  const int now = ++busy;
  int seen = most_busy.load();
  while (now > seen && !most_busy.compare_exchange_weak(seen, now)) {
  }
  // Recorded before the gate, so a test can wait for the arrival of a held envelope and only then
  // call release(). While it is held it still counts as busy.
  handled.add(envelope.id);
  if (hold) co_await gate_.pop();
  --busy;
  co_return decide ? decide(envelope) : EnvelopeOutcome::handled();
}

// ---- LineCapture ----------------------------------------------------------

namespace {

// Hands each line to the captures of its logger.
class TapSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // mutex_ is the lock base_sink holds around sink_it_, so the list never changes while a line is
  // being handed out.
  void attach(std::string logger, std::shared_ptr<Notebook<std::string>> lines) {
    std::lock_guard lock(mutex_);
    taps_.push_back({std::move(logger), std::move(lines)});
  }
  // Matches by notebook, not by logger name, so one of two captures on the same logger can end
  // without the other. Once this returns, no further line reaches that notebook.
  void detach(const Notebook<std::string>* lines) {
    std::lock_guard lock(mutex_);
    std::erase_if(taps_, [&](const Tap& tap) { return tap.lines.get() == lines; });
  }

 protected:
  // Takes the raw payload, not the formatted line: captured text has no time stamp or level.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    for (const auto& tap : taps_)
      if (tap.logger == std::string_view(msg.logger_name.data(), msg.logger_name.size()))
        tap.lines->add(std::string(msg.payload.data(), msg.payload.size()));
  }
  void flush_() override {}

 private:
  struct Tap {
    std::string logger;
    std::shared_ptr<Notebook<std::string>> lines;
  };
  std::vector<Tap> taps_;
};

// Every logger made so far, and the default one whose sinks later loggers
// copy, holds the tap.
TapSink& tap() {
  static const std::shared_ptr<TapSink> sink = [] {
    auto made = std::make_shared<TapSink>();
    // The default logger is normally in the registry as well, so apply_all meets it a second time.
    // Without the search it would hold the sink twice and each of its lines would be counted
    // twice.
    auto hold = [&](const std::shared_ptr<spdlog::logger>& logger) {
      auto& sinks = logger->sinks();
      if (std::find(sinks.begin(), sinks.end(), made) == sinks.end()) sinks.push_back(made);
    };
    hold(spdlog::default_logger());
    spdlog::apply_all(hold);
    return made;
  }();
  return *sink;
}

// Before main, while no other thread writes a line.
[[maybe_unused]] const bool tapped = (tap(), true);

}  // namespace

LineCapture::LineCapture(spdlog::logger& logger) : lines_(std::make_shared<Notebook<std::string>>()) {
  tap().attach(logger.name(), lines_);
}

LineCapture::LineCapture() : LineCapture(log()) {}

LineCapture::~LineCapture() { tap().detach(lines_.get()); }

// Counts from the start of the capture, not from this call: lines already written satisfy the wait
// at once.
bool LineCapture::wait_for(std::string_view text, std::size_t count) const {
  return lines_->wait_count([&](const std::string& line) { return line.find(text) != std::string::npos; }, count);
}

std::size_t LineCapture::count(std::string_view text) const {
  const auto all = lines_->entries();
  return static_cast<std::size_t>(
      std::count_if(all.begin(), all.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// The payload is compared as a JSON string, quotes included, without escaping `status`. The count
// covers the whole log and all clients that share it, so a wait for a second session must ask for
// 2.
bool wait_conn(const RecordingEvents& events, std::string_view status, std::size_t count) {
  const std::string payload = "\"" + std::string(status) + "\"";
  return events.log.wait_count([&](const Event& e) { return e.name == "conn" && e.payload == payload; }, count);
}

// ---- ClientTest -----------------------------------------------------------

namespace {

class DecryptingRecorder final : public EnvelopeHandler {
 public:
  DecryptingRecorder(std::shared_ptr<Devices> devices, PlaintextSink sink)
      : devices_(std::move(devices)), sink_(std::move(sink)) {}
  boost::asio::awaitable<EnvelopeOutcome> handle_envelope(Client&, const proto::InEnvelope& envelope) override {
    auto result = co_await decrypt_envelope(*devices_, envelope);
    // An outcome in place of a Decrypted means there is no plaintext; it is passed on and the sink
    // is not called.
    if (auto* outcome = std::get_if<EnvelopeOutcome>(&result)) co_return std::move(*outcome);
    auto& decrypted = std::get<Decrypted>(result);
    // Comes before the save_error check, so the sink also sees plaintext whose envelope is then
    // reported as failed.
    sink_(envelope, std::move(decrypted.plaintext));
    if (decrypted.save_error) co_return EnvelopeOutcome::failed(std::move(*decrypted.save_error));
    co_return EnvelopeOutcome::handled();
  }

 private:
  std::shared_ptr<Devices> devices_;
  PlaintextSink sink_;
};

}  // namespace

MakeEnvelopeHandler decrypting_into(PlaintextSink sink) {
  return [sink = std::move(sink)](const std::shared_ptr<Devices>& devices) {
    return std::make_shared<DecryptingRecorder>(devices, sink);
  };
}

void Runtime::add(const std::shared_ptr<Client>& client) {
  std::lock_guard lock(mutex_);
  // Held weakly: the accounts keep clients alive, and one already released is skipped in stop().
  clients_.push_back(client);
}

void Runtime::stop() {
  // stopped_ is not guarded by mutex_, so stop() must not be called from two threads at once.
  if (std::exchange(stopped_, true)) return;
  std::vector<std::shared_ptr<Client>> clients;
  {
    std::lock_guard lock(mutex_);
    for (auto& weak : clients_)
      if (auto client = weak.lock()) clients.push_back(std::move(client));
  }
  std::vector<std::future<void>> ended;
  // All clients are told to stop before the first wait, so their shutdowns overlap. The stopped()
  // tasks need the pool, which therefore still runs here.
  for (auto& client : clients) {
    client->stop();
    ended.push_back(asio::co_spawn(tasks, client->stopped(), asio::use_future));
  }
  // A client that hangs fails the test after PATIENCE but does not block teardown, because
  // tasks.stop() abandons what is left. The blocking pool is only joined, so work already queued
  // there is finished.
  for (auto& f : ended)
    if (f.wait_for(PATIENCE) != std::future_status::ready) ADD_FAILURE() << "a client did not stop";
  tasks.stop();
  tasks.join();
  blocking.join();
}

ClientTest::ClientTest() { runtimes_.push_back(std::make_unique<Runtime>()); }

ClientTest::~ClientTest() {
  for (auto& r : runtimes_) r->stop();
  // Before the pools go: a Client's strand must not outlive its pool, nor
  // must a task's cancellation handler, which holds the strand.
  accounts_.clear();
  // runtimes_ is declared last and would be destroyed first; without these explicit clears the
  // accounts and signals would outlive the pools.
  task_signals_.clear();
}

// Uses the newest runtime's pools, so an env taken before restart() must not be used after it.
ClientEnv ClientTest::env() {
  return ClientEnv{
      .runtime = runtime().tasks.get_executor(),
      .blocking = runtime().blocking,
      .app_handle = events_,
      .clock = clock_,
      .timings = timings_,
      .hooks = hooks_,
      .notifier = notifier_,
      .main_window = main_window_,
      .capture_protection = capture_protection_,
  };
}

Result<std::shared_ptr<Client>> ClientTest::try_open(const std::string& profile) {
  // A copy, because it is moved into open_account and later opens need the member again. With
  // neither handler set, the factory is passed on empty.
  MakeEnvelopeHandler make = make_handler_;
  if (!make && handler_) make = [handler = handler_](const std::shared_ptr<Devices>&) { return handler; };
  // An account with the features' hooks runs its first housekeeping pass at
  // once; what a test stores after the open must not race with it.
  const bool housekeeps = !hooks_ || std::dynamic_pointer_cast<MessagingHooks>(hooks_);
  // Counted before the open, so that accounts already pausing do not satisfy the wait: with two
  // asleep, it waits for three.
  const std::size_t paused = clock_->sleepers(housekeeping::HOUSEKEEPING_PAUSE);
  auto opened = open_account(env(), folder(profile), profile, credentials_, std::move(make));
  if (!opened) return opened.error();
  keep(*opened);
  if (housekeeps) {
    EXPECT_TRUE(wait_sleeping(*clock_, housekeeping::HOUSEKEEPING_PAUSE, paused + 1));
  }
  return (*opened)->client;
}

void ClientTest::keep(const std::shared_ptr<Account>& account) {
  runtime().add(account->client);
  std::lock_guard lock(accounts_lock_);
  accounts_.push_back(account);
}

// Compares addresses, and also finds clients from before a restart(), whose accounts are kept
// until the fixture ends.
Account& ClientTest::account(const Client& client) {
  for (auto& a : accounts_) {
    if (a->client.get() == &client) return *a;
  }
  throw std::logic_error("no account holds this client");
}

std::shared_ptr<Client> ClientTest::open(const std::string& profile) {
  auto client = try_open(profile);
  if (!client) {
    ADD_FAILURE() << "open failed: " << client.error().text();
    // ASSERT macros need a void function, so the throw is what ends the test here.
    throw std::runtime_error("open failed");
  }
  return *client;
}

std::unique_ptr<store::Store> ClientTest::raw_store(const std::string& profile) {
  auto opened = store::open_profile_store(folder(profile), profile, credentials_);
  if (!opened) throw std::runtime_error("store open failed: " + opened.error().text());
  return std::move(opened->store);
}

// The old Runtime stays in the list, since accounts opened on it still refer to its pools. Folders
// and credentials are untouched, so a profile can be opened again with its data.
void ClientTest::restart() {
  runtime().stop();
  runtimes_.push_back(std::make_unique<Runtime>());
}

void ClientTest::write_identity(const std::string& profile, const Me& me, const e2ee::Account& account) {
  // The temporary store closes at the end of this statement, before any client opens the profile.
  // A failed ASSERT leaves only this function; the caller goes on.
  ASSERT_TRUE(client::testing::write_identity(*raw_store(profile), me, account));
}

Me ClientTest::register_at(testserver::TestServer& server, const std::string& profile, unsigned one_time_keys,
                           std::string address) {
  auto me = register_profile(server, *raw_store(profile), one_time_keys, std::move(address));
  if (!me) throw std::runtime_error("registration failed: " + me.error().text());
  return *me;
}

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
  // RecordingHooks only notes the housekeeping call, so try_open does not wait for a pause that
  // would never come.
  hooks_ = recording_hooks_;
}

std::shared_ptr<Client> ServerTest::online(const std::string& profile, Me* me_out, unsigned one_time_keys) {
  const Me me = register_at(server_, profile, one_time_keys);
  if (me_out) *me_out = me;
  auto client = open(profile);
  // sessions_ is the running total of ONLINE events expected from all clients: the first profile
  // waits for one, the second for two.
  EXPECT_TRUE(wait_conn(*events_, conn_status::ONLINE, ++sessions_));
  return client;
}

void ServerTest::reconnect(std::size_t clients) {
  // All lost clients must be asleep before the clock moves; one that parked later would miss the
  // advance. With two online and both lost, reconnect(2) then waits for four ONLINE events in
  // total.
  ASSERT_TRUE(wait_sleeping(*clock_, timings_.backoff_first, clients));
  clock_->advance(timings_.backoff_first);
  sessions_ += clients;
  ASSERT_TRUE(wait_conn(*events_, conn_status::ONLINE, sessions_));
}

std::string absent_member_name(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "WrittenAsNull" : "LeftOut";
}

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

// Measures real time, since the manual clock moves only when a test advances it. `done` is tried
// at least once and runs without a lock, so it must itself be fit to read what other threads
// write.
bool eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + PATIENCE;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace lumbrio::client::testing
