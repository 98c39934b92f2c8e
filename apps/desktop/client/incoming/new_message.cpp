// Storing and announcing incoming messages.
#include "apps/desktop/client/incoming/new_message.h"

#include "apps/desktop/client/incoming/delivered_receipts.h"
#include "apps/desktop/client/incoming/texts.h"
#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/messaging/message_status.h"
#include "apps/desktop/client/messaging/preview_text.h"
#include "apps/desktop/client/people/account_settings.h"
#include "apps/desktop/client/people/emit_contact.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/contact_record.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/messages.h"
#include "base/text.h"

#include <algorithm>

namespace lumbrio::client::incoming {
namespace {

namespace asio = boost::asio;

// A message without the optional `x` part mentions nobody; otherwise the user's id must match an
// entry exactly.
bool mentions(const store::ChatMessage& message, std::string_view own_id) {
  if (!message.x) return false;
  const auto& named = message.x->mentions;
  return std::find(named.begin(), named.end(), own_id) != named.end();
}

std::string notify_body(const std::string& preview) {
  if (char_count(preview) <= NOTIFY_BODY_MAX_CHARS) return preview;
  // Three characters of the limit are given up for the ellipsis: a 121-character preview becomes
  // its first 117 characters plus "…", while one of exactly 120 passes unchanged.
  return std::string(cut_chars(preview, NOTIFY_BODY_MAX_CHARS - 3)) + "…";
}

}  // namespace

store::ChatMessage new_chat_message(std::string id, std::string conv, bool from_me, std::string body,
                                    std::int64_t ts, std::string_view kind) {
  store::ChatMessage m;
  m.id = std::move(id);
  m.conv = std::move(conv);
  m.from_me = from_me;
  m.body = std::move(body);
  m.ts = ts;
  m.status = std::string(from_me ? messaging::status::SENT : messaging::status::RECEIVED);
  m.kind = std::string(kind);
  return m;
}

// Ids are appended at the back, so the oldest sit at the front: of 503 ids the first 3 are erased.
void keep_newest_unread(store::Contact& conv) {
  if (conv.unread_ids.size() > UNREAD_IDS_MAX)
    conv.unread_ids.erase(conv.unread_ids.begin(),
                          conv.unread_ids.end() - static_cast<std::ptrdiff_t>(UNREAD_IDS_MAX));
}

std::optional<Notice> record_incoming(store::Contact& conv, const store::ChatMessage& message,
                                      const std::string& preview, std::string_view own_id, std::int64_t now,
                                      bool notify_preview) {
  // A message that arrives late with an older timestamp leaves the chat-list line alone but still
  // counts as unread below. On equal timestamps the one stored later wins.
  if (message.ts >= conv.last_ts) {
    conv.last_body = preview;
    conv.last_ts = message.ts;
    conv.last_from_me = message.from_me;
  }
  // The user's own message may move the chat-list line, but it must not reach the unread list or
  // the mention mark.
  if (message.from_me) return std::nullopt;
  const bool mentioned = mentions(message, own_id);
  if (mentioned) conv.mentioned = true;
  // Added before the mute and archive check, so silenced conversations still collect unread ids.
  conv.unread_ids.push_back(message.id);

  // A mute that ends exactly at `now` is already over. A mention gets through both mute and
  // archive.
  const bool muted = conv.muted_until > now;
  if (!mentioned && (muted || conv.archived)) return std::nullopt;
  return Notice{display_name(conv),
                notify_preview ? notify_body(preview) : std::string(texts::NEW_MESSAGE.shown())};
}

// Records are loaded on first use, changed in memory across the whole batch and written back at
// the end, so several messages of one conversation build on each other's changes.
Result<StoredMessages> store_new_messages(Client& client, std::span<const store::ChatMessage> messages) {
  StoredMessages out;
  const auto me = current_me(client);
  const std::string own_id = me ? me->user_id : std::string();
  std::optional<bool> preview_setting;  // read once, at the first peer's message
  TextMap<std::size_t> conv_at;         // conversation id -> its place in out.convs
  for (const auto& message : messages) {
    auto inserted = store::insert_message(*client.store, message);
    if (!inserted) return inserted.error();
    // Both vectors grow for each message, duplicates included, so index i means the same message
    // in `messages`, `fresh` and `notices`.
    out.fresh.push_back(*inserted);
    out.notices.emplace_back();
    // Skipped before the conversation is loaded, so a batch made only of duplicates saves no
    // record and adds no unread id twice.
    if (!*inserted) continue;
    // Messages of conversations A, B, A get places 0, 1, 0. An index is kept because a reference
    // into `out.convs` could dangle once push_back reallocates.
    auto [at, first] = conv_at.try_emplace(message.conv, out.convs.size());
    if (first) {
      auto conv = contact_or_default(client, message.conv);
      if (!conv) return conv.error();
      out.convs.push_back(std::move(*conv));
    }
    if (!message.from_me && !preview_setting) preview_setting = people::account_settings(client).notify_preview;
    // `preview_setting` may still be empty for the user's own message; the && stops before reading
    // it, and the line above has filled it for a peer's.
    out.notices.back() = record_incoming(out.convs[at->second], message, messaging::preview_text(client, message),
                                         own_id, now_ms(client), !message.from_me && *preview_setting);
  }
  for (auto& conv : out.convs) {
    keep_newest_unread(conv);
    if (auto saved = store::save_contact(*client.store, conv); !saved) return saved.error();
  }
  return out;
}

// `senders` and `stored.fresh` must be as long as `messages`, as all are read by the same index.
// Receipts have their own loop so that they are queued after every message and conversation event.
void announce_stored(Incoming& incoming, std::span<const store::ChatMessage> messages,
                     std::span<const std::string> senders, const StoredMessages& stored) {
  Client& client = incoming.client();
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (!stored.fresh[i]) continue;
    messaging::emit_message(client, events::MESSAGE, messages[i]);
    if (const auto& notice = stored.notices[i]) notify_for_account(client, notice->title, notice->body);
  }
  for (const auto& conv : stored.convs) people::emit_contact(client, conv);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (stored.fresh[i] && !messages[i].from_me) queue_delivered_receipt(incoming, senders[i], messages[i].id);
  }
}

asio::awaitable<Result<bool>> on_incoming_message(Incoming& incoming, store::ChatMessage message,
                                                  std::string sender) {
  Client& client = incoming.client();
  // Holds an error only until the blocking step assigns the real result.
  Result<StoredMessages> stored = Error();
  // The span points at the coroutine's own parameter, which lives in its frame across the awaits
  // below.
  const std::span<const store::ChatMessage> one(&message, 1);
  {
    // Held across the record's load-change-save, so a command's change in between is not written over.
    auto held = co_await client.contact_lock.lock();
    stored = co_await net::run_blocking(client.blocking, [&] { return store_new_messages(client, one); });
  }
  if (!stored) co_return stored.error();
  // One message in gives exactly one entry in `fresh`, so front() exists here.
  if (!stored->fresh.front()) co_return false;
  // The contact lock was released at the end of the block above, so events and receipts go out
  // without it.
  announce_stored(incoming, one, std::span<const std::string>(&sender, 1), *stored);
  co_return true;
}

}  // namespace lumbrio::client::incoming
