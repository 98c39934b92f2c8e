// The shared fixture of the client tests: a runtime that can be restarted, a
// manual clock that tells which sleeps are pending, recorded events and log
// lines, temporary profiles, and profiles registered at a test server.
#pragma once

#include "apps/desktop/client/account/open_account.h"
#include "apps/desktop/client/devices/devices.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/client_hooks.h"
#include "apps/desktop/client/session/conn_status.h"
#include "apps/desktop/client/session/envelope_handler.h"
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/net/clock.h"
#include "apps/desktop/store/memory_credential_store.h"
#include "apps/desktop/store/store.h"
#include "e2ee/account.h"
#include "tests/server/test_server.h"
#include "tests/support/temp_profile.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>
#include <spdlog/logger.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumbrio::client::testing {

using namespace std::chrono_literals;

// How long a test waits for something another thread does before it fails.
inline constexpr auto PATIENCE = 10s;

// Entries added by other threads, and waits for a condition over them.
template <class T>
class Notebook {
 public:
  Notebook() = default;
  Notebook(const Notebook&) = delete;
  Notebook& operator=(const Notebook&) = delete;
  // A fixture's notebook may go while another thread is still inside add:
  // both notify and destruction happen under the lock, so that add ends first.
  ~Notebook() { std::lock_guard lock(mutex_); }
  void add(T entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
    cv_.notify_all();
  }
  std::vector<T> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  bool wait_until(const std::function<bool(const std::vector<T>&)>& done) const {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, PATIENCE, [&] { return done(entries_); });
  }
  // Waits until `count` entries satisfy `match`.
  bool wait_count(const std::function<bool(const T&)>& match, std::size_t count = 1) const {
    return wait_until([&](const std::vector<T>& all) {
      return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), match)) >= count;
    });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  std::vector<T> entries_;
};

// Waits until `count` sleeps of exactly `d` are parked on the clock and not yet due.
bool wait_sleeping(const net::ManualClock& clock, std::chrono::milliseconds d, std::size_t count = 1);

struct Event {
  std::string name;
  std::optional<std::string> payload;
  friend bool operator==(const Event&, const Event&) = default;
};

class RecordingEvents final : public EventSink {
 public:
  void emit(std::string_view event, std::optional<std::string_view> payload) override {
    log.add(Event{std::string(event), payload ? std::optional<std::string>(std::string(*payload)) : std::nullopt});
  }
  Notebook<Event> log;
};

// Records which hooks ran, in order ("finish_send m1" names the id).
class RecordingHooks final : public ClientHooks {
 public:
  boost::asio::awaitable<void> flush_outbox(Client&) override;
  boost::asio::awaitable<void> finish_send(Client&, std::string message_id) override;
  boost::asio::awaitable<void> run_housekeeping(std::shared_ptr<Client>) override;
  boost::asio::awaitable<Result<>> send_presence(Client&) override;
  void scan_missing_files(Client&) override { note("scan_missing_files"); }

  Notebook<std::string> calls;
  std::optional<Error> presence_error;
  // Runs at each call, before it is recorded.
  std::function<void(const std::string&)> on_call;

 private:
  void note(std::string call) {
    if (on_call) on_call(call);
    calls.add(std::move(call));
  }
};

// Records the envelopes handed to it, in order; `decide` says what became of
// each (handled when unset). With `hold` set, each handling waits until the
// test lets one envelope through with release().
class RecordingHandler final : public EnvelopeHandler {
 public:
  boost::asio::awaitable<EnvelopeOutcome> handle_envelope(Client& client,
                                                          const proto::InEnvelope& envelope) override;
  void release() { gate_.try_push(true); }

  Notebook<std::string> handled;  // envelope ids as they arrive
  std::atomic<int> busy{0};
  std::atomic<int> most_busy{0};
  std::function<EnvelopeOutcome(const proto::InEnvelope&)> decide;
  bool hold = false;

 private:
  AsyncQueue<bool> gate_;
};

// Decrypts each envelope and hands the plaintext to `sink` before it reports
// what became of the envelope.
using PlaintextSink = std::function<void(const proto::InEnvelope&, SecretBytes)>;
MakeEnvelopeHandler decrypting_into(PlaintextSink sink);

// The lines one logger (the client's own by default) writes while this lives.
// Captures share one sink that every logger holds from the start, because
// changing a logger's sinks races with the threads that write to it.
class LineCapture {
 public:
  explicit LineCapture(spdlog::logger& logger);
  LineCapture();
  ~LineCapture();
  LineCapture(const LineCapture&) = delete;
  LineCapture& operator=(const LineCapture&) = delete;

  bool wait_for(std::string_view text, std::size_t count = 1) const;
  std::size_t count(std::string_view text) const;
  bool holds(std::string_view text) const { return count(text) > 0; }
  std::vector<std::string> lines() const { return lines_->entries(); }

 private:
  std::shared_ptr<Notebook<std::string>> lines_;
};

// The process-wide pools of one program run and the clients opened on them.
class Runtime {
 public:
  boost::asio::thread_pool tasks{2};
  boost::asio::thread_pool blocking{1};

  // From any thread.
  void add(const std::shared_ptr<Client>& client);
  // Ends the run as the program's exit does: every client stops and its tasks
  // end (a task parked on its client's queue holds that client, and nothing
  // would free either), then the pools stop. A second call does nothing.
  void stop();
  bool stopped() const { return stopped_; }

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<Client>> clients_;
  bool stopped_ = false;
};

class ClientTest : public ::testing::Test {
 public:
  ClientTest();
  ~ClientTest() override;

  ClientEnv env();
  std::filesystem::path folder(const std::string& profile) const { return root_.path() / profile; }
  Result<std::shared_ptr<Client>> try_open(const std::string& profile);
  std::shared_ptr<Client> open(const std::string& profile);
  // Keeps an account opened on runtime() until the fixture ends; from any thread.
  void keep(const std::shared_ptr<Account>& account);
  // The account an open of this fixture made around `client`.
  Account& account(const Client& client);
  Devices& devices(const Client& client) { return *account(client).devices; }
  // The profile's store alone, for edits before an open; closed again when it goes.
  std::unique_ptr<store::Store> raw_store(const std::string& profile);
  // Ends the running program (Runtime::stop); a new runtime takes over.
  void restart();

  // A registered identity with a new Olm account whose keys `server` holds.
  // `address`: what the identity stores as the server's address; the server's own when empty.
  Me register_at(testserver::TestServer& server, const std::string& profile, unsigned one_time_keys = 50,
                 std::string address = {});
  // An identity at an address nothing listens on, with a new Olm account.
  Me register_offline(const std::string& profile);
  void write_identity(const std::string& profile, const Me& me, const e2ee::Account& account);

  // Runs a coroutine on the client's strand and waits for its result.
  template <class T>
  T run(Client& client, boost::asio::awaitable<T> task) {
    return start(client, std::move(task)).get();
  }
  // Each with a cancellation slot of its own, as client::spawn gives a task,
  // so that the locks it takes are held to the rank table per task.
  template <class T>
  std::future<T> start(Client& client, boost::asio::awaitable<T> task) {
    boost::asio::cancellation_slot slot;
    {
      std::lock_guard lock(task_signals_lock_);
      slot = task_signals_.emplace_back().slot();
    }
    return boost::asio::co_spawn(client.strand, std::move(task),
                                 boost::asio::bind_cancellation_slot(slot, boost::asio::use_future));
  }

  // Never emitted; they live as long as the fixture, so a slot outlives its task.
  std::list<boost::asio::cancellation_signal> task_signals_;
  std::mutex task_signals_lock_;
  LineCapture logs_;
  store::testing::TempDir root_;
  store::MemoryCredentialStore credentials_;
  std::shared_ptr<net::ManualClock> clock_ = std::make_shared<net::ManualClock>();
  std::shared_ptr<RecordingEvents> events_ = std::make_shared<RecordingEvents>();
  // The handshake's frame limit is set apart from the housekeeping pause, so
  // that a wait for either sleeper counts only its own.
  SessionTimings timings_ = {.handshake_frame = std::chrono::milliseconds(14'000)};
  std::shared_ptr<ClientHooks> hooks_;
  std::shared_ptr<Notifier> notifier_;
  std::shared_ptr<MainWindow> main_window_;
  std::shared_ptr<CaptureProtection> capture_protection_;
  std::shared_ptr<EnvelopeHandler> handler_;
  // Takes precedence over `handler_`: a handler built over the account's devices.
  MakeEnvelopeHandler make_handler_;
  // Released once the runtimes have stopped, before they go.
  std::vector<std::shared_ptr<Account>> accounts_;
  std::mutex accounts_lock_;  // for keep()
  std::vector<std::unique_ptr<Runtime>> runtimes_;

  Runtime& runtime() { return *runtimes_.back(); }
};

testserver::Options server_options(bool nulls_for_absent,
                                   testserver::Transport transport = testserver::Transport::tls);

// A request from the test's side.
boost::asio::awaitable<Result<proto::Response>> ask(Client& client, proto::Request req);

// Clients against one running test server over wss:// with a certificate pin;
// the parameter says whether the server writes absent members as null.
class ServerTest : public ClientTest, public ::testing::WithParamInterface<bool> {
 public:
  ServerTest();

  // A registered profile's client, online.
  std::shared_ptr<Client> online(const std::string& profile, Me* me_out = nullptr, unsigned one_time_keys = 50);
  // After `clients` sessions were lost: the back-off's first second passes and they are back.
  void reconnect(std::size_t clients = 1);
  Result<proto::Response> ask_now(Client& client, proto::Request req) {
    return run(client, ask(client, std::move(req)));
  }

  std::shared_ptr<RecordingHooks> recording_hooks_ = std::make_shared<RecordingHooks>();
  testserver::TestServer server_;
  std::size_t sessions_ = 0;
};

std::string absent_member_name(const ::testing::TestParamInfo<bool>& info);

// One request from `from` carrying an envelope for `to`'s device per body.
proto::Request send_request(const Me& to, const std::vector<std::string>& bodies);

// Polls a condition that nothing announces, for at most PATIENCE.
bool eventually(const std::function<bool()>& done);



// Waits until the client's event log holds "conn" with `status` `count` times.
bool wait_conn(const RecordingEvents& events, std::string_view status, std::size_t count = 1);

}  // namespace lumbrio::client::testing
