// The scheduled messages and reminders of one account. Every load-change-save
// of either list (scheduling, reminding, the housekeeping pass, the list and
// cancel commands) runs under that list's own lock: the store's lock covers
// one statement only, and two changes made at once must not undo each other.
// A stored list that does not open or parse is moved aside and the list
// starts empty (store::kv_get_or_set_aside).
#pragma once

#include "apps/desktop/client/scheduled/schedule_records.h"
#include "apps/desktop/net/async_mutex.h"
#include "apps/desktop/store/store.h"
#include "apps/desktop/store/transaction.h"
#include "base/result.h"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace lumbrio::client {
class Client;
}

namespace lumbrio::client::scheduled {

inline constexpr std::size_t SCHEDULED_MAX = 200;
// The user's own reminders; those made for calls peers planned have room of
// their own, so peers can never fill the user's.
inline constexpr std::size_t REMINDERS_MAX = 500;
inline constexpr std::size_t PEER_PLAN_REMINDERS_MAX = 500;
inline constexpr std::size_t PEER_PLAN_REMINDERS_PER_CONV = 20;

// The list state of one account; owned by the account object.
class Schedules {
 public:
  explicit Schedules(Client& client) : client_(client) {}
  Schedules(const Schedules&) = delete;
  Schedules& operator=(const Schedules&) = delete;

  Client& client() const { return client_; }

  net::AsyncMutex scheduled_lock{LockName::scheduled};
  net::AsyncMutex reminders_lock{LockName::reminders};

 private:
  Client& client_;
};

// No stored list is the empty one. Blocking.
Result<std::vector<Scheduled>> load_scheduled(store::Store& store);
Result<std::vector<Reminder>> load_reminders(store::Store& store);

// Stores the list and then emits "scheduled" / "reminders"; a failed write
// emits nothing. Blocking.
Result<void> save_scheduled(Client& client, const std::vector<Scheduled>& list);
Result<void> save_reminders(Client& client, const std::vector<Reminder>& list);

// Loads the list under its lock, lets `change` alter it (on the blocking
// pool) and saves it; a failed load or an error of `change` saves nothing.
template <class T>
using ListChange = std::function<Result<void>(std::vector<T>&)>;
boost::asio::awaitable<Result<void>> change_scheduled(Schedules& schedules, ListChange<Scheduled> change);
boost::asio::awaitable<Result<void>> change_reminders(Schedules& schedules, ListChange<Reminder> change);

// Hands each stored record that `pick` chooses, in list order, to `send`
// under the list's lock, with the step that takes that record out of the
// stored list; `send` runs the step inside the transaction that stores the
// record's message, so the record leaves the list exactly when its message is
// stored (a send that stores nothing leaves it listed). The number picked; a
// failed load hands out nothing.
using ScheduledSend = std::function<boost::asio::awaitable<void>(Scheduled, store::TransactionStep)>;
boost::asio::awaitable<Result<std::size_t>> send_scheduled(Schedules& schedules,
                                                           std::function<bool(const Scheduled&)> pick,
                                                           ScheduledSend send);

// Takes the reminders due at `now` (`at` at or before it) out of the list
// under its lock and saves the rest, so each is handed out once; nothing is
// written when none is due. A failed load or save hands out nothing.
boost::asio::awaitable<Result<std::vector<Reminder>>> take_due_reminders(Schedules& schedules, std::int64_t now);

// Appends the record and sorts by `at`, equal times keeping their order.
void insert_sorted(std::vector<Scheduled>& list, Scheduled record);
void insert_sorted(std::vector<Reminder>& list, Reminder record);

}  // namespace lumbrio::client::scheduled
