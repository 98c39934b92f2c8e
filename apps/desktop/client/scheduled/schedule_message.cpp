/*
 * Checks new scheduled messages and reminders and inserts them into their stored lists. Checks
 * that need only the input come first; the room limits are tested inside the change function,
 * against the list that is about to be altered.
 */
#include "apps/desktop/client/scheduled/schedule_message.h"

#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/messaging/message_id.h"
#include "apps/desktop/client/messaging/send_text.h"
#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/scheduled/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/blocking.h"
#include "base/saturating.h"
#include "base/text.h"

#include <algorithm>

namespace lumbrio::client::scheduled {

namespace asio = boost::asio;

asio::awaitable<Result<Scheduled>> schedule_message(Schedules& schedules, ScheduleDraft draft) {
  Client& client = schedules.client();
  Scheduled record;
  // Trimmed first, so a body of blanks counts as empty and the limit, in bytes, applies to what is
  // kept.
  record.body = std::string(trim(draft.body));
  if (record.body.empty()) co_return fail(texts::EMPTY_MESSAGE);
  if (record.body.size() > messaging::TEXT_MAX_BYTES) co_return fail(texts::MESSAGE_TOO_LONG);
  const std::int64_t now = now_ms(client);
  // Both bounds are inclusive: with now at 1,000,000, a time of 1,029,999 is refused and 1,030,000
  // accepted. The saturating sums keep the limits from overflowing.
  if (draft.at < saturating_add(now, SCHEDULE_MIN_AHEAD_MS)) co_return fail(texts::SCHEDULE_TOO_SOON);
  if (draft.at > saturating_add(now, SCHEDULE_MAX_AHEAD_MS)) co_return fail(texts::SCHEDULE_TOO_LATE);
  // Must run before `draft.conv` is moved into the record below.
  auto allowed =
      co_await net::run_blocking(client.blocking, [&] { return messaging::check_can_send(client, draft.conv); });
  if (!allowed) co_return allowed.error();

  record.id = messaging::new_message_id(client.random);
  record.conv = std::move(draft.conv);
  record.reply_to = std::move(draft.reply_to);
  record.ch = std::move(draft.ch);
  record.x = std::move(draft.x);
  record.at = draft.at;
  auto changed = co_await change_scheduled(schedules, [&](std::vector<Scheduled>& list) -> Result<void> {
    if (list.size() >= SCHEDULED_MAX) return fail(texts::TOO_MANY_SCHEDULED);
    // Inserts a copy, since the record is also the return value.
    insert_sorted(list, record);
    return {};
  });
  if (!changed) co_return changed.error();
  co_return record;
}

// Takes the record by value to move its strings out; its id and time are not carried over.
messaging::TextDraft text_draft(Scheduled record) {
  return messaging::TextDraft{.conv = std::move(record.conv),
                              .body = std::move(record.body),
                              .reply_to = std::move(record.reply_to),
                              .ch = std::move(record.ch),
                              .extras = std::move(record.x)};
}

namespace {

// Whether `list` (the reminder's own id already gone) has room for it.
bool has_room(const std::vector<Reminder>& list, const Reminder& reminder) {
  const auto count = [&](auto&& pred) { return static_cast<std::size_t>(std::count_if(list.begin(), list.end(), pred)); };
  // User and peer reminders are counted apart, so neither kind can use up the other's room. A
  // peer's must also fit the limit for its conversation.
  if (!reminder.incoming) return count([](const Reminder& r) { return !r.incoming; }) < REMINDERS_MAX;
  return count([](const Reminder& r) { return r.incoming; }) < PEER_PLAN_REMINDERS_MAX &&
         count([&](const Reminder& r) { return r.incoming && r.conv == reminder.conv; }) < PEER_PLAN_REMINDERS_PER_CONV;
}

}  // namespace

asio::awaitable<Result<void>> add_reminder(Schedules& schedules, Reminder reminder) {
  // With now at 1,000,000, a time of 940,000 is still taken, while 939,999 is dropped and reported
  // as success.
  if (reminder.at < saturating_sub(now_ms(schedules.client()), REMINDER_PAST_MS)) co_return Result<void>{};
  reminder.text = std::string(cut_chars(reminder.text, REMINDER_TEXT_MAX_CHARS));
  co_return co_await change_reminders(schedules, [&](std::vector<Reminder>& list) -> Result<void> {
    const auto same = [&](const Reminder& r) { return r.id == reminder.id; };
    // Tested before the erase below, which would otherwise remove the user's own entry.
    if (reminder.incoming && std::any_of(list.begin(), list.end(), [&](const Reminder& r) { return same(r) && !r.incoming; }))
      return {};
    // Erased before counting, so replacing a reminder of the same kind works even when its list is
    // full.
    std::erase_if(list, same);
    if (!has_room(list, reminder)) return fail(texts::TOO_MANY_REMINDERS);
    insert_sorted(list, reminder);
    return {};
  });
}

}  // namespace lumbrio::client::scheduled
