// One account's live state (`Client`): its store, Olm state, identity, the
// server session's writer slot and pending requests, caches, throttles, locks
// and flags, shared by every task of the account. The account's tasks all run
// on one strand of the runtime, so its connection, writer and envelope tasks
// never race; commands may reach the fields from any thread.
#pragma once

#include "apps/desktop/client/async_queue.h"
#include "apps/desktop/client/device_cache.h"
#include "apps/desktop/client/event_sink.h"
#include "apps/desktop/client/guarded.h"
#include "apps/desktop/client/keyed_hash.h"
#include "apps/desktop/client/me.h"
#include "apps/desktop/client/recent_ids.h"
#include "apps/desktop/net/async_mutex.h"
#include "apps/desktop/net/clock.h"
#include "apps/desktop/store/store.h"
#include "e2ee/e2ee_state.h"
#include "e2ee/random.h"
#include "proto/envelope.h"
#include "proto/response.h"
#include "proto/result.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace lumbrio::client {

class ClientHooks;
class EnvelopeHandler;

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
  e2ee::Random* random = &e2ee::system_random();
  SessionTimings timings = {};
  // The services later subsystems supply; none: the no-op ones.
  std::shared_ptr<ClientHooks> hooks = {};
  // None: the decrypting handler, which passes plaintexts to nobody.
  std::shared_ptr<EnvelopeHandler> envelope_handler = {};
};

// One frame of the session, already written as JSON text.
using FrameQueue = AsyncQueue<std::string>;
using EnvelopeQueue = AsyncQueue<proto::InEnvelope>;
// Completes one waiting request: the server's answer or an error text.
using RequestSlot = AsyncQueue<Result<proto::Response>>;

class Client : public std::enable_shared_from_this<Client> {
 public:
  struct Parts {
    std::filesystem::path profile_dir;
    std::string profile;
    std::unique_ptr<lumbrio::store::Store> store;
    std::optional<e2ee::E2eeState> e2ee;
    std::optional<Me> me;
    DeviceCache device_cache;
  };

  Client(ClientEnv env, Parts parts);
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Where the account runs.
  const boost::asio::strand<boost::asio::any_io_executor> strand;
  boost::asio::thread_pool& blocking;
  const std::shared_ptr<net::Clock> clock;
  e2ee::Random& random;
  const SessionTimings timings;
  const std::shared_ptr<ClientHooks> hooks;
  const std::shared_ptr<EnvelopeHandler> envelope_handler;

  const std::shared_ptr<EventSink> app_handle;
  const std::filesystem::path profile_dir;
  const std::string profile;
  // The sending end; the envelope task holds the same queue as its receiving end.
  const std::shared_ptr<EnvelopeQueue> envelope_queue;
  const std::unique_ptr<lumbrio::store::Store> store;

  AsyncGuarded<std::optional<e2ee::E2eeState>> e2ee;
  Guarded<std::optional<Me>> me;
  // Present exactly while a session is online.
  Guarded<std::shared_ptr<FrameQueue>> writer_slot;
  Guarded<IdMap<std::shared_ptr<RequestSlot>>> pending_requests;
  std::atomic<std::uint64_t> next_request_id{1};
  Guarded<std::string> conn_status;
  Guarded<RecentIds> recent_envelope_ids;
  Guarded<DeviceCache> device_cache;
  net::AsyncMutex send_lock;
  net::AsyncMutex outbox_lock;
  net::AsyncMutex register_lock;  // one registration of the profile at a time
  Guarded<TextSet> downloads_in_progress;
  Guarded<TextSet> finishing_sends;
  Guarded<TextMap<std::string>> presence_watch;  // token -> user id
  Guarded<TextMap<std::int64_t>> repair_times;   // peer device id -> Unix ms
  Guarded<TextMap<std::int64_t>> notice_throttle;
  std::mutex pending_uploads_lock;
  std::atomic<bool> uploading_keys{false};
  std::atomic<bool> user_active{true};
  std::atomic<bool> active{true};
  std::atomic<bool> leaving{false};
  // Set under the register lock when the account is discarded: a
  // registration waiting for that lock must not register a removed account.
  std::atomic<bool> discarded{false};
};

// Starts a task of the account on its strand. An exception that escapes a
// task is a programming error and ends the process.
void spawn(Client& client, boost::asio::awaitable<void> task);

}  // namespace lumbrio::client
