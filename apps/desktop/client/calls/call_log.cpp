/*
 * Keeps the call log as one list under a single kv key and writes the matching "call" messages
 * into conversations. record_call holds the client's contact lock first and takes call_log_lock
 * inside it, while loading and deleting take call_log_lock alone. All of them reach the list
 * through load_locked, which falls back to parsing the stored messages, so the text saved with a
 * message is what a rebuilt record comes from. Events go out only after the store call they report
 * has succeeded.
 */
#include "apps/desktop/client/calls/call_log.h"

#include "apps/desktop/client/calls/call_text.h"
#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/messaging/message_id.h"
#include "apps/desktop/client/messaging/message_status.h"
#include "apps/desktop/client/people/emit_contact.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/contact_change.h"
#include "apps/desktop/client/session/contact_record.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/messages.h"
#include "base/saturating.h"
#include "base/text.h"

#include <algorithm>

namespace lumbrio::client::calls {

namespace {

using Log = std::vector<CallRecord>;

Result<void> store_log(Client& client, const Log& log) {
  return store::kv_put(*client.store, store::kv_keys::CALL_LOG, log);
}

// From the "call" messages of the one-to-one conversations, newest first.
Result<Log> rebuild(Client& client) {
  auto contacts = store::load_contacts(*client.store);
  if (!contacts) return contacts.error();
  Log log;
  for (const auto& contact : contacts->contacts) {
    if (contact.group) continue;
    auto messages = store::load_messages_before(*client.store, contact.user_id, std::nullopt, REBUILD_MESSAGES_PER_CONV);
    if (!messages) return messages.error();
    for (const auto& m : *messages)
      if (m.kind == "call") log.push_back(parse_call_text(contact.user_id, m.body, m.ts, m.from_me, client.random));
  }
  // Records arrive grouped by conversation, so they must be sorted by time before the cut;
  // otherwise the limit would drop whole conversations instead of the oldest calls.
  std::stable_sort(log.begin(), log.end(), [](const CallRecord& a, const CallRecord& b) { return a.ts > b.ts; });
  if (log.size() > CALL_LOG_MAX) log.resize(CALL_LOG_MAX);
  // Each parsed record has just been given a random id. Storing the list keeps those ids fixed, so
  // that an id handed out now still matches in a later delete_call_records.
  if (auto stored = store_log(client, log); !stored) return stored.error();
  return log;
}

// Under the call-log lock. A log that could not be read is moved aside and
// rebuilt as if there were none.
Result<Log> load_locked(Client& client) {
  // The caller already holds call_log_lock, which is not recursive, so neither this nor rebuild
  // may take it. A store error is returned as it is; only an absent value leads to a rebuild.
  auto stored = store::kv_get_or_set_aside<Log>(*client.store, store::kv_keys::CALL_LOG);
  if (!stored) return stored.error();
  if (*stored) return std::move(**stored);
  return rebuild(client);
}

// With meta, the outcome, video flag and duration come from it and the text is not read; without
// it, all three are parsed from the text, which may also override the direction in from_me.
CallRecord record_of(Client& client, std::string_view conv, std::string_view text, bool from_me,
                     const std::optional<CallMeta>& meta, std::int64_t now) {
  if (!meta) return parse_call_text(conv, text, now, from_me, client.random);
  return CallRecord{
      .id = messaging::new_message_id(client.random),
      .peer = std::string(conv),
      .ts = now,
      .out = from_me,
      .video = meta->video,
      .outcome = std::string(cut_chars(meta->outcome, OUTCOME_MAX_CHARS)),
      .duration_ms = meta->duration_ms,
      .count = std::nullopt,
  };
}

bool is_missed_in(const CallRecord& r) { return !r.out && r.outcome == "missed"; }

// The record a repeated missed call of `conv` joins: the conversation's
// newest, when it is a missed incoming call young enough.
Log::iterator joined_record(Log& log, std::string_view conv, std::int64_t now) {
  // The log is newest first, so the first match is the conversation's newest record. One stamped
  // 100,000 is joined at 160,000 but no longer at 160,001.
  const auto newest = std::ranges::find(log, conv, &CallRecord::peer);
  if (newest == log.end() || !is_missed_in(*newest) || saturating_sub(now, newest->ts) > REPEAT_JOIN_MS) return log.end();
  return newest;
}

enum class Logged { added, joined, lost };

// Under the call-log lock; a log that cannot be read or rebuilt (a database
// error) loses the record.
Logged add_to_log(Client& client, CallsState& state, CallRecord record, bool repeat) {
  std::lock_guard guard(state.call_log_lock);
  auto log = load_locked(client);
  if (!log) return Logged::lost;
  Logged logged = Logged::added;
  if (const auto joined = repeat && is_missed_in(record) ? joined_record(*log, record.peer, record.ts) : log->end();
      joined != log->end()) {
    // The record is moved out before the erase, which invalidates the iterator. It keeps its id,
    // and an absent count stands for one try, so the first repeat makes it 2 and the next 3.
    CallRecord again = std::move(*joined);
    again.count = again.count.value_or(1) + 1;
    // The join window is measured from the latest try, so a chain of retries, each within the
    // window of the one before, stays one record.
    again.ts = record.ts;
    log->erase(joined);
    record = std::move(again);
    logged = Logged::joined;
  }
  // Inserting at the front keeps the newest-first order that joined_record and the cut below rely
  // on; a full log of 1000 loses its last, oldest entry.
  log->insert(log->begin(), std::move(record));
  if (log->size() > CALL_LOG_MAX) log->resize(CALL_LOG_MAX);
  if (store_log(client, *log)) messaging::emit_signal(client, events::CALLS);
  return logged;
}

// Blocking, under the contact lock: the chat-list line is a load-change-save.
Result<std::optional<messaging::MessageView>> record_locked(Client& client, CallsState& state, std::string_view conv,
                                                            std::string_view text, bool from_me,
                                                            const std::optional<CallMeta>& meta) {
  const std::int64_t now = now_ms(client);
  const bool repeat = meta && meta->repeat;
  if (add_to_log(client, state, record_of(client, conv, text, from_me, meta, now), repeat) == Logged::joined)
    return std::optional<messaging::MessageView>();

  store::ChatMessage m;
  m.id = messaging::new_message_id(client.random);
  m.conv = std::string(conv);
  m.from_me = from_me;
  m.body = std::string(cut_chars(text, CALL_BODY_MAX_CHARS));
  m.ts = now;
  m.status = std::string(messaging::status::RECEIVED);
  // rebuild picks messages by this kind and derives the outcome, direction and duration from the
  // body.
  m.kind = "call";
  // The message goes in before the chat-list line, so a failed insert leaves the contact
  // untouched. If saving the contact fails, the message stays stored but neither event below is
  // sent.
  if (auto inserted = store::insert_message(*client.store, m); !inserted) return inserted.error();

  auto contact = contact_or_default(client, conv);
  if (!contact) return contact.error();
  contact->last_body = m.body;
  contact->last_ts = now;
  contact->last_from_me = false;
  if (auto saved = store::save_contact(*client.store, *contact); !saved) return saved.error();

  messaging::emit_message(client, events::MESSAGE, m);
  people::emit_contact(client, *contact);
  return std::optional(messaging::message_view(m));
}

}  // namespace

boost::asio::awaitable<Result<std::optional<messaging::MessageView>>> record_call(Client& client, CallsState& state,
                                                                                  std::string conv, std::string text,
                                                                                  bool from_me,
                                                                                  std::optional<CallMeta> meta) {
  // The lambda captures by reference: conv, text and meta live in this coroutine's frame until the
  // awaited work ends, but the caller must keep client and state alive that long.
  co_return co_await change_contacts(client, [&] { return record_locked(client, state, conv, text, from_me, meta); });
}

Result<std::vector<CallRecord>> load_call_log(Client& client, CallsState& state) {
  std::lock_guard guard(state.call_log_lock);
  return load_locked(client);
}

Result<void> delete_call_records(Client& client, CallsState& state, const std::vector<std::string>& ids) {
  std::lock_guard guard(state.call_log_lock);
  auto log = load_locked(client);
  if (!log) return log.error();
  if (ids.empty()) log->clear();
  else std::erase_if(*log, [&](const CallRecord& r) { return std::ranges::find(ids, r.id) != ids.end(); });
  // Clearing stores an empty list rather than removing the key, so the next load finds a log and
  // does not rebuild the deleted records from the messages.
  if (auto stored = store_log(client, *log); !stored) return stored.error();
  messaging::emit_signal(client, events::CALLS);
  return {};
}

}  // namespace lumbrio::client::calls
