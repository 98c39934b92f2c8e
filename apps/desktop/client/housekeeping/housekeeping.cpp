// The four steps of a pass, each on its own; a failure is dropped where it
// happens (a refused scheduled send is logged and kept as a failed message)
// and the pass goes on. Locks:
// the message lock for the deletions, then the contact lock per
// conversation; the story and list locks only inside their own changes.
#include "apps/desktop/client/housekeeping/housekeeping.h"

#include "apps/desktop/client/housekeeping/expired_messages.h"
#include "apps/desktop/client/housekeeping/housekeeping_log.h"
#include "apps/desktop/client/housekeeping/texts.h"
#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/messaging/removed_messages.h"
#include "apps/desktop/client/messaging/send_text.h"
#include "apps/desktop/client/scheduled/schedule_message.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/client/stories/story_file.h"
#include "apps/desktop/net/blocking.h"
#include "proto/json_codec.h"
#include "base/saturating.h"

#include <algorithm>
#include <functional>

namespace lumbrio::client::housekeeping {

namespace asio = boost::asio;

namespace {

asio::awaitable<void> remove_expired(const HousekeepingStates& states, std::int64_t now) {
  Client& client = states.messaging->client();
  Result<RemovedIds> removed;
  {
    auto held = co_await states.messaging->message_lock.lock();
    removed = co_await net::run_blocking(client.blocking,
                                         [&] { return remove_expired_messages(client, now, EXPIRED_PER_PASS); });
  }
  if (!removed) co_return;
  for (const auto& [conv, ids] : *removed) {
    {
      auto held = co_await client.contact_lock.lock();
      co_await net::run_blocking(client.blocking, [&] { messaging::forget_removed(client, conv, ids); });
    }
    messaging::emit_removed(client, conv, ids);
  }
}

asio::awaitable<void> drop_old_stories(const HousekeepingStates& states, std::int64_t now) {
  Client& client = states.messaging->client();
  bool dropped = false;
  {
    auto held = co_await states.stories->list_lock.lock();
    dropped = co_await net::run_blocking(client.blocking, [&] {
      auto list = stories::load_stories(*client.store);
      if (!list) return false;
      auto old = std::stable_partition(list->begin(), list->end(), [&](const store::Story& story) {
        return saturating_sub(now, story.ts) < stories::STORY_TTL_MS;
      });
      if (old == list->end()) return false;
      for (auto it = old; it != list->end(); ++it) stories::remove_story_file(client, it->id);
      list->erase(old, list->end());
      (void)stories::save_stories(*client.store, *list);
      return true;
    });
  }
  if (dropped) messaging::emit_signal(client, events::STORIES);
}

// A due message that cannot be sent stays in its conversation as a failed
// text the user can send again; either way its record leaves the list in the
// same transaction that stores the message.
asio::awaitable<void> send_due_scheduled(const HousekeepingStates& states, std::int64_t now) {
  Client& client = states.messaging->client();
  std::function<bool(const scheduled::Scheduled&)> due = [now](const scheduled::Scheduled& r) { return r.at <= now; };
  scheduled::ScheduledSend send = [&](scheduled::Scheduled record,
                                      store::TransactionStep take_out) -> asio::awaitable<void> {
    messaging::TextDraft draft = scheduled::text_draft(record);
    store::TransactionStep take_out_if_sent = take_out;
    auto sent = co_await messaging::send_text(*states.messaging, std::move(draft), std::move(take_out_if_sent));
    if (sent) {
      messaging::emit_message(client, events::MESSAGE, *sent);
      co_return;
    }
    log().warn(fmt::runtime(SCHEDULED_SEND_FAILED_LOG), record.conv, sent.error().for_log());
    messaging::TextDraft failed = scheduled::text_draft(std::move(record));
    auto kept = co_await messaging::keep_failed_text(*states.messaging, std::move(failed), std::move(take_out));
    if (kept) messaging::emit_message(client, events::MESSAGE, *kept);
  };
  (void)co_await scheduled::send_scheduled(*states.schedules, std::move(due), std::move(send));
}

asio::awaitable<void> fire_due_reminders(const HousekeepingStates& states, std::int64_t now) {
  Client& client = states.messaging->client();
  auto due = co_await scheduled::take_due_reminders(*states.schedules, now);
  if (!due) co_return;
  for (const auto& reminder : *due) {
    if (saturating_sub(now, reminder.at) > REMINDER_LATE_MAX_MS) continue;
    const Text& title = reminder.call ? texts::CALL_REMINDER_TITLE : texts::REMINDER_TITLE;
    notify_for_account(client, title.shown(), reminder.text);
    emit_account_event(client, events::REMINDER, proto::json::to_json(reminder));
  }
}

}  // namespace

asio::awaitable<void> housekeeping_pass(const HousekeepingStates& states) {
  Client& client = states.messaging->client();
  const std::int64_t started = now_ms(client);
  if (client.leaving.load()) co_return;
  co_await remove_expired(states, started);
  if (client.leaving.load()) co_return;
  co_await drop_old_stories(states, started);
  if (client.leaving.load()) co_return;
  // Taken again: the steps before may have taken a while.
  const std::int64_t now = now_ms(client);
  co_await send_due_scheduled(states, now);
  if (client.leaving.load()) co_return;
  co_await fire_due_reminders(states, now);
}

// A logout may fail and unfreeze the account: while it is leaving the
// passes are skipped, never the loop, which ends only with the account.
asio::awaitable<void> run_housekeeping(HousekeepingStates states) {
  Client& client = states.messaging->client();
  for (;;) {
    if (!client.leaving.load()) co_await housekeeping_pass(states);
    co_await client.clock->sleep(HOUSEKEEPING_PAUSE);
  }
}

}  // namespace lumbrio::client::housekeeping
