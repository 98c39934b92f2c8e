/*
 * Keeps each of two lists as a single stored value under its own key, so changing one record
 * rewrites the whole list. The templates hold the logic once for both record types, and the public
 * functions bind them to a key, an event, a lock and a load/save pair. Store work runs on the
 * blocking pool while the coroutine holds the list's async lock. The load and save functions take
 * no lock themselves, so a caller that changes a list must already hold it.
 */
#include "apps/desktop/client/scheduled/schedules.h"

#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/kv.h"

#include <algorithm>

namespace lumbrio::client::scheduled {

namespace {

template <class T>
Result<std::vector<T>> load_list(store::Store& store, std::string_view key) {
  // The outer layer is a failed read, the inner one an absent value, and only absence becomes an
  // empty list. Answering a failed read with an empty list would let the next save overwrite
  // records that are still stored.
  auto stored = store::kv_get_or_set_aside<std::vector<T>>(store, key);
  if (!stored) return stored.error();
  if (!*stored) return std::vector<T>{};
  return std::move(**stored);
}

template <class T>
Result<void> save_list(Client& client, std::string_view key, std::string_view event, const std::vector<T>& list) {
  if (auto saved = store::kv_put(*client.store, key, list); !saved) return saved;
  messaging::emit_signal(client, event);
  return {};
}

template <class T>
void sorted_insert(std::vector<T>& list, T record) {
  list.push_back(std::move(record));
  // The new record was appended last, so the stable sort puts it behind its equals: times 10, 20
  // and a new 10 become 10, new 10, 20.
  std::stable_sort(list.begin(), list.end(), [](const T& a, const T& b) { return a.at < b.at; });
}

template <class T>
boost::asio::awaitable<Result<void>> change_list(Client& client, net::AsyncMutex& lock, ListChange<T> change,
                                                 Result<std::vector<T>> (*load)(store::Store&),
                                                 Result<void> (*save)(Client&, const std::vector<T>&)) {
  // The guard lives in the coroutine's frame, so the lock spans the wait below and is released
  // only after the save.
  auto guard = co_await lock.lock();
  co_return co_await net::run_blocking(client.blocking, [&]() -> Result<void> {
    auto list = load(*client.store);
    if (!list) return list.error();
    // `change` works on the loaded copy, so returning its error discards any half-made edits and
    // leaves the stored list as it was.
    if (auto changed = change(*list); !changed) return changed;
    return save(client, *list);
  });
}

template <class T>
boost::asio::awaitable<Result<std::vector<T>>> take_due_list(Client& client, net::AsyncMutex& lock, std::int64_t now,
                                                            Result<std::vector<T>> (*load)(store::Store&),
                                                            Result<void> (*save)(Client&, const std::vector<T>&)) {
  auto guard = co_await lock.lock();
  co_return co_await net::run_blocking(client.blocking, [&]() -> Result<std::vector<T>> {
    auto list = load(*client.store);
    if (!list) return list.error();
    std::vector<T> due;
    std::vector<T> rest;
    // The conditional picks the target vector, and both keep the list's order. With `now` 100,
    // times 90 and 100 go to `due` and 101 to `rest`.
    for (auto& record : *list) (record.at <= now ? due : rest).push_back(std::move(record));
    if (due.empty()) return due;
    // The removal is stored before the caller sees the records, so a reminder is not handed out
    // again even if the program ends before it is shown.
    if (auto saved = save(client, rest); !saved) return saved.error();
    return due;
  });
}

}  // namespace

Result<std::vector<Scheduled>> load_scheduled(store::Store& store) {
  return load_list<Scheduled>(store, store::kv_keys::SCHEDULED);
}

Result<std::vector<Reminder>> load_reminders(store::Store& store) {
  return load_list<Reminder>(store, store::kv_keys::REMINDERS);
}

Result<void> save_scheduled(Client& client, const std::vector<Scheduled>& list) {
  return save_list(client, store::kv_keys::SCHEDULED, events::SCHEDULED, list);
}

Result<void> save_reminders(Client& client, const std::vector<Reminder>& list) {
  return save_list(client, store::kv_keys::REMINDERS, events::REMINDERS, list);
}

boost::asio::awaitable<Result<void>> change_scheduled(Schedules& schedules, ListChange<Scheduled> change) {
  // Not a coroutine itself: it passes on the awaitable of change_list, whose frame owns `change`.
  // `schedules` is held by reference and must outlive the wait.
  return change_list<Scheduled>(schedules.client(), schedules.scheduled_lock, std::move(change), &load_scheduled,
                                &save_scheduled);
}

boost::asio::awaitable<Result<void>> change_reminders(Schedules& schedules, ListChange<Reminder> change) {
  return change_list<Reminder>(schedules.client(), schedules.reminders_lock, std::move(change), &load_reminders,
                               &save_reminders);
}

boost::asio::awaitable<Result<std::size_t>> send_scheduled(Schedules& schedules,
                                                           std::function<bool(const Scheduled&)> pick,
                                                           ScheduledSend send) {
  Client& client = schedules.client();
  // Held across all the sends of the pass, so other changes of this list wait until the last one
  // is done.
  auto guard = co_await schedules.scheduled_lock.lock();
  auto list = co_await net::run_blocking(client.blocking, [&] { return load_scheduled(*client.store); });
  if (!list) co_return list.error();
  std::size_t picked = 0;
  for (auto& record : *list) {
    if (!pick(record)) continue;
    // Counted before the send, which reports nothing back here, so a refused send is counted too.
    ++picked;
    // Read again inside the send's transaction: earlier sends of this pass took theirs out.
    store::TransactionStep take_out = [&client, id = record.id]() -> Result<void> {
      // Calls load and save directly, since change_scheduled would wait for the lock this pass is
      // holding.
      auto stored = load_scheduled(*client.store);
      if (!stored) return stored.error();
      // Matched by id because positions shift during the pass. With A, B, C stored and A and C
      // picked, C's step finds B, C and leaves B.
      std::erase_if(*stored, [&](const Scheduled& s) { return s.id == id; });
      return save_scheduled(client, *stored);
    };
    // `take_out` already has its own copy of the id, so the record can be moved away.
    co_await send(std::move(record), std::move(take_out));
  }
  co_return picked;
}

boost::asio::awaitable<Result<std::vector<Reminder>>> take_due_reminders(Schedules& schedules, std::int64_t now) {
  return take_due_list<Reminder>(schedules.client(), schedules.reminders_lock, now, &load_reminders, &save_reminders);
}

void insert_sorted(std::vector<Scheduled>& list, Scheduled record) { sorted_insert(list, std::move(record)); }
void insert_sorted(std::vector<Reminder>& list, Reminder record) { sorted_insert(list, std::move(record)); }

}  // namespace lumbrio::client::scheduled
