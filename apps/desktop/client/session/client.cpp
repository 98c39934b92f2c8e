// Building a Client from what the open loaded, starting its tasks, and
// stopping them. Each task gets its own cancellation signal; the signals are
// emitted on the strand, where the tasks' waits install their handlers.
#include "apps/desktop/client/session/client.h"

#include "apps/desktop/client/session/client_hooks.h"
#include "apps/desktop/client/session/conn_status.h"
#include "apps/desktop/client/session/requests.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <exception>
#include <list>
#include <mutex>
#include <vector>

namespace lumbrio::client {

namespace asio = boost::asio;

namespace {

// Fills in for a missing sink, so app_handle is never null and code that emits needs no check.
class NoEvents final : public EventSink {
 public:
  void emit(std::string_view, std::optional<std::string_view>) override {}
};

class NoNotifications final : public Notifier {
 public:
  void notify_for_account(Client&, std::string_view, std::string_view, NoticeKind) override {}
};

}  // namespace

// Shared with each task's completion, which may run after the Client is gone.
struct TaskSet {
  // Guards the list; the flag below is atomic because stop and the starting tasks read or set it
  // without this lock.
  std::mutex mutex;
  // A std::list keeps an iterator valid while other entries come and go, which lets each
  // completion hold its own position until it erases it.
  std::list<std::shared_ptr<asio::cancellation_signal>> running;
  std::atomic<bool> stopping{false};
  // Closed once stopping and nothing runs.
  const std::shared_ptr<AsyncQueue<bool>> done = std::make_shared<AsyncQueue<bool>>();

  void finished(std::list<std::shared_ptr<asio::cancellation_signal>>::iterator task) {
    std::lock_guard lock(mutex);
    running.erase(task);
    // The list also empties in ordinary running, whenever a lone task ends, so the flag is needed
    // too: only the last task out after a stop closes the queue.
    if (stopping && running.empty()) done->close();
  }
};

namespace {

// A task that comes to run after stop() has missed the cancellation: it ends at once.
asio::awaitable<void> unless_stopping(std::shared_ptr<TaskSet> tasks, asio::awaitable<void> task) {
  // Returning here drops the task's coroutine without running any of it.
  if (tasks->stopping) co_return;
  co_await std::move(task);
}

}  // namespace

// Only builds state and starts nothing: shared_from_this, which stop needs, works only once a
// shared_ptr owns the object. The random pointer is dereferenced without a check, so it must not
// be null.
Client::Client(ClientEnv env, Parts parts)
    : strand(asio::make_strand(env.runtime)),
      blocking(env.blocking),
      clock(std::move(env.clock)),
      random(*env.random),
      timings(env.timings),
      hooks(env.hooks ? std::move(env.hooks) : std::make_shared<ClientHooks>()),
      app_handle(env.app_handle ? std::move(env.app_handle) : std::make_shared<NoEvents>()),
      notifier(env.notifier ? std::move(env.notifier) : std::make_shared<NoNotifications>()),
      main_window(env.main_window ? std::move(env.main_window) : std::make_shared<MainWindow>()),
      capture_protection(env.capture_protection ? std::move(env.capture_protection)
                                                : unavailable_capture_protection()),
      profile_dir(std::move(parts.profile_dir)),
      profile(std::move(parts.profile)),
      envelope_queue(std::make_shared<EnvelopeQueue>()),
      store(std::move(parts.store)),
      e2ee(LockName::olm_state, std::move(parts.e2ee)),
      me(std::move(parts.me)),
      conn_status(conn_status::OFFLINE),
      tasks_(std::make_shared<TaskSet>()) {}

void Client::stop() {
  // The exchange lets one caller through, and it raises the flag before the post, so spawn already
  // refuses new tasks while the strand is still busy.
  if (tasks_->stopping.exchange(true)) return;
  asio::post(strand, [self = shared_from_this()] { self->stop_on_strand(); });
}

bool Client::stopping() const noexcept { return tasks_->stopping.load(); }

void Client::stop_on_strand() {
  envelope_queue->close();
  // The queue is taken out of the slot under its lock and closed after the lock is released, so
  // whatever the close wakes can use the slot again.
  if (auto writer = writer_slot.with([](std::shared_ptr<FrameQueue>& slot) { return std::exchange(slot, {}); }))
    writer->close();
  if (auto socket = live_socket.with([](std::shared_ptr<net::WebSocket>& slot) { return std::exchange(slot, {}); }))
    socket->abort();
  fail_pending_requests(*this, CONNECTION_LOST_TEXT);

  // Copies keep the signals alive and let them be emitted without the mutex. A task that completes
  // during an emit calls finished, which locks the same mutex and would otherwise deadlock.
  std::vector<std::shared_ptr<asio::cancellation_signal>> signals;
  {
    std::lock_guard lock(tasks_->mutex);
    signals.assign(tasks_->running.begin(), tasks_->running.end());
    // With no task left, no completion will come to close the queue, and stopped would wait
    // forever.
    if (tasks_->running.empty()) tasks_->done->close();
  }
  for (auto& signal : signals) signal->emit(asio::cancellation_type::terminal);
}

asio::awaitable<void> Client::stopped() {
  // Nothing is ever pushed to this queue, so the pop ends only by its closing. The local copy
  // keeps the queue alive for the wait independently of the Client.
  auto done = tasks_->done;
  (void)co_await done->pop();
}

std::optional<Me> current_me(const Client& client) {
  // Returns a copy made under the guard, so callers can hold it across a co_await without holding
  // the lock.
  return client.me.with([](const std::optional<Me>& me) { return me; });
}

void notify_for_account(Client& client, std::string_view title, std::string_view body, NoticeKind kind) {
  client.notifier->notify_for_account(client, title, body, kind);
}

std::int64_t now_ms(const Client& client) { return std::max<std::int64_t>(0, client.clock->now_ms()); }

void spawn(Client& client, asio::awaitable<void> task) {
  auto tasks = client.tasks_;
  auto signal = std::make_shared<asio::cancellation_signal>();
  std::list<std::shared_ptr<asio::cancellation_signal>>::iterator entry;
  {
    std::lock_guard lock(tasks->mutex);
    // Checked under the same lock as the insert. Either the entry is listed before stop_on_strand
    // takes its copy and gets cancelled, or the flag is already seen here and the task is dropped.
    if (tasks->stopping) return;
    entry = tasks->running.insert(tasks->running.end(), signal);
  }
  asio::co_spawn(client.strand, unless_stopping(tasks, std::move(task)),
                 asio::bind_cancellation_slot(signal->slot(), [tasks, signal, entry](std::exception_ptr error) {
                   const bool stopping = tasks->stopping.load();
                   // The entry is removed before any rethrow, and the flag is read first so that
                   // an error is judged by the state at the task's end.
                   tasks->finished(entry);
                   if (error && !stopping) std::rethrow_exception(error);
                 }));
}

}  // namespace lumbrio::client
