// One account's server session (`Client`): its store, Olm state, identity, the
// writer slot and pending requests, the envelope queue and the session's
// flags, shared by every task of the account; features keep their own state
// (client/account/account.h). The account's tasks all run on one strand of the
// runtime, so its connection, writer and envelope tasks never race; commands
// may reach the fields from any thread.
#pragma once

#include "apps/desktop/client/session/async_queue.h"
#include "apps/desktop/client/session/capture_protection.h"
#include "apps/desktop/client/session/event_sink.h"
#include "apps/desktop/client/session/guarded.h"
#include "apps/desktop/client/session/keyed_hash.h"
#include "apps/desktop/client/session/main_window.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/notifier.h"
#include "apps/desktop/client/session/recent_ids.h"
#include "apps/desktop/net/async_mutex.h"
#include "apps/desktop/net/clock.h"
#include "apps/desktop/net/websocket.h"
#include "apps/desktop/store/store.h"
#include "base/random.h"
#include "base/result.h"
#include "e2ee/e2ee_state.h"
#include "proto/envelope.h"
#include "proto/response.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace lumbrio::client {

class ClientHooks;
struct TaskSet;

inline constexpr std::size_t FRAME_QUEUE_CAPACITY = 512;

// The time limits of the server session; tests shorten them or drive them
// with a manual clock.
struct SessionTimings {
  std::chrono::milliseconds handshake_frame{15'000};  // per frame while signing in
  std::chrono::milliseconds idle{70'000};             // without any frame while online
  std::chrono::milliseconds request{20'000};
  std::chrono::milliseconds ping_interval{25'000};
  std::chrono::milliseconds backoff_first{1'000};
  std::chrono::milliseconds backoff_max{30'000};
  std::chrono::milliseconds connect_attempt{12'000};  // per address entry
};

// What an account runs on and with.
struct ClientEnv {
  boost::asio::any_io_executor runtime;  // the account's strand is made on it
  boost::asio::thread_pool& blocking;    // SQLite and other blocking work
  std::shared_ptr<EventSink> app_handle;
  std::shared_ptr<net::Clock> clock = net::system_clock();
  Random* random = &system_random();
  SessionTimings timings = {};
  // What the layers above the session do for it; none: the no-op ones.
  std::shared_ptr<ClientHooks> hooks = {};
  // Desktop notifications; none: nothing is shown.
  std::shared_ptr<Notifier> notifier = {};
  // The main window a ringing call brings forward; none: the no-op one.
  std::shared_ptr<MainWindow> main_window = {};
  // Keeping the main window out of screen capture; none: the platform's (none on Linux).
  std::shared_ptr<CaptureProtection> capture_protection = {};
};

// One frame of the session, already written as JSON text. The writer
// starts on a frame at once when the frame comes from its strand.
using FrameQueue = AsyncQueue<std::string>;
using EnvelopeQueue = AsyncQueue<proto::InEnvelope>;
// Completes one waiting request: the server's answer or an error text. A
// request waiting on the account's strand resumes at once inside the
// receive loop's step that completes it.
using RequestSlot = AsyncQueue<Result<proto::Response>>;
struct PendingRequest {
  std::shared_ptr<RequestSlot> slot;
  std::int64_t deadline_ms = 0;  // steady time
};
// The requests waiting for their answers, and whether the task that fails
// them at their deadlines runs (one per client, only while any waits).
struct PendingRequests {
  IdMap<PendingRequest> waiting;
  bool watched = false;
};

class Client : public std::enable_shared_from_this<Client> {
 public:
  struct Parts {
    std::filesystem::path profile_dir;
    std::string profile;
    std::unique_ptr<lumbrio::store::Store> store;
    std::optional<e2ee::E2eeState> e2ee;
    std::optional<Me> me;
  };

  Client(ClientEnv env, Parts parts);
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Ends the account's work, from any thread: closes the envelope queue,
  // aborts the socket, fails pending requests with "bağlantı koptu" and
  // cancels every task started through spawn (run_connection included). A
  // second call does nothing more.
  void stop();
  // Completes once stop() was called and every task of the account has ended;
  // then nothing refers to the Client any more and it can be freed with its
  // store. Never awaited by a task of the account itself.
  boost::asio::awaitable<void> stopped();
  bool stopping() const noexcept;

  // Where the account runs.
  const boost::asio::strand<boost::asio::any_io_executor> strand;
  boost::asio::thread_pool& blocking;
  const std::shared_ptr<net::Clock> clock;
  Random& random;
  const SessionTimings timings;
  const std::shared_ptr<ClientHooks> hooks;

  const std::shared_ptr<EventSink> app_handle;
  const std::shared_ptr<Notifier> notifier;  // never null
  const std::shared_ptr<MainWindow> main_window;  // never null
  const std::shared_ptr<CaptureProtection> capture_protection;  // never null
  const std::filesystem::path profile_dir;
  const std::string profile;
  // The sending end; the envelope task holds the same queue as its receiving end.
  const std::shared_ptr<EnvelopeQueue> envelope_queue;
  const std::unique_ptr<lumbrio::store::Store> store;

  AsyncGuarded<std::optional<e2ee::E2eeState>> e2ee;
  Guarded<std::optional<Me>> me;
  // Present exactly while a session is online.
  Guarded<std::shared_ptr<FrameQueue>> writer_slot;
  // The connection's socket from its opening to the session's end, for stop().
  Guarded<std::shared_ptr<net::WebSocket>> live_socket;
  Guarded<PendingRequests> pending_requests;
  std::atomic<std::uint64_t> next_request_id{1};
  Guarded<std::string> conn_status;
  Guarded<RecentIds> recent_envelope_ids;
  net::AsyncMutex register_lock{LockName::registration};  // one registration of the profile at a time
  // Held across every load-change-save of a contact record, so a change made
  // in between (an incoming profile, a command) is never written over.
  net::AsyncMutex contact_lock{LockName::contact};
  std::atomic<bool> active{true};   // the account in the foreground
  // Set while a logout packs the account, and for good once it parked it.
  std::atomic<bool> leaving{false};
  // Held by a logout from setting `leaving` to the end of its try: an
  // envelope that arrives meanwhile waits for it and is handled if it failed.
  net::AsyncMutex leave_lock{LockName::leave};
  // Set under the register lock when the account is discarded: a
  // registration waiting for that lock must not register a removed account.
  std::atomic<bool> discarded{false};

 private:
  friend void spawn(Client& client, boost::asio::awaitable<void> task);
  void stop_on_strand();

  const std::shared_ptr<TaskSet> tasks_;
};

// Shows a desktop notification on behalf of the account (nothing without a
// notifier in its environment).
void notify_for_account(Client& client, std::string_view title, std::string_view body,
                        NoticeKind kind = NoticeKind::message);

// Unix milliseconds from the account's clock; 0 for a time before 1970.
std::int64_t now_ms(const Client& client);

// Starts a task of the account on its strand, tied to its cancellation; once
// the client stops, nothing new starts. An exception that escapes a task is a
// programming error and ends the process, unless the client is stopping (a
// cancelled wait throws).
void spawn(Client& client, boost::asio::awaitable<void> task);

}  // namespace lumbrio::client
