/*
 * Deletes chosen messages or clears whole conversations in the local store and, when asked, has
 * the peers follow through the outbox. delete_messages first settles whose messages may go, then
 * works under the message lock, either erasing rows or turning them into tombstones stored
 * together with their outbox row. Attachment files of tombstones, front-end updates and the flush
 * wait for the commit, and the chat-list preview is refreshed last. clear_chat queues its payload
 * before handing over to clear_conversation_local. Store work runs through run_blocking, and the
 * message lock is let go before the contact lock is taken.
 */
#include "apps/desktop/client/edits/deletes.h"

#include "apps/desktop/client/edits/texts.h"
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/messaging/system_messages.h"
#include "apps/desktop/client/people/emit_contact.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/contact_record.h"
#include "apps/desktop/client/session/events.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/clear_conversation.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/transaction.h"
#include "proto/group_access.h"
#include "proto/json_writer.h"

namespace lumbrio::client::edits {

namespace asio = boost::asio;

namespace {

// Whether the user may delete other members' messages here, and who gets the
// deletion; a one-to-one chat has no recipient list.
struct Reach {
  bool others = false;
  std::optional<messaging::Recipients> recipients;
};

// For a deletion only here, or in a one-to-one chat, the defaults stand: no right over others'
// messages and no recipient list. In a group the recipients are taken first, and an error there
// ends the deletion before a message is touched. When no group is found or there is no current
// user, `others` stays false, so only own messages pass.
Result<Reach> reach_of(Client& client, std::string_view conv, bool everyone) {
  Reach reach;
  if (!everyone || !proto::is_group_id(conv)) return reach;
  auto recipients = messaging::group_recipients(client, conv);
  if (!recipients) return recipients.error();
  reach.recipients = std::move(*recipients);
  auto group = messaging::load_group(client, conv);
  if (!group) return group.error();
  const auto me = current_me(client);
  if (*group && me) reach.others = proto::has_admin_right((*group)->state, me->user_id, proto::AdminRight::delete_);
  return reach;
}


// The record side of a tombstone; its file is the caller's to remove.
void clear_to_tombstone(store::ChatMessage& m, std::optional<std::string> by) {
  m.deleted = true;
  m.deleted_by = std::move(by);
  m.body.clear();
  m.file.reset();
  m.reply.reset();
  m.reactions.clear();
}

// For the user alone: each listed message of `conv` and its file, one by one.
Result<void> delete_here(Client& client, std::string_view conv, const std::vector<std::string>& ids) {
  for (const auto& id : ids) {
    auto found = store::load_message(*client.store, id);
    if (!found) return found.error();
    // An unknown id or one from another conversation is skipped, not reported, so a list with
    // stale ids still deletes the rest.
    if (!*found || (*found)->conv != conv) continue;
    // The file goes before the row: if work stops between the two, the row is still there and the
    // id can be deleted again. The other order could leave a file that no row leads to.
    media::remove_attachment_file(client.profile_dir, id);
    if (auto deleted = store::delete_message(*client.store, id); !deleted) return deleted.error();
  }
  return {};
}

struct Tombstones {
  std::vector<store::ChatMessage> messages;
  std::vector<std::string> files;  // ids whose attachment files go once committed
};

// For everyone: the tombstones and the "delete" row that tells the others, in
// one transaction, so a kill never keeps a deletion here that the others will
// not get. Files go and the front end hears of it only after the commit.
Result<Tombstones> delete_for_everyone(Client& client, std::string_view conv, const std::vector<std::string>& ids,
                                       Reach reach) {
  const auto me = current_me(client);
  store::Transaction tx(*client.store);
  if (!tx.begun()) return tx.begun().error();
  Tombstones done;
  std::vector<std::string> marked;
  for (const auto& id : ids) {
    auto found = store::load_message(*client.store, id);
    if (!found) return found.error();
    if (!*found || (*found)->conv != conv) continue;
    store::ChatMessage& m = **found;
    // Refused messages are skipped without an error. Given an own text, another member's text and
    // a call line, a member without the right turns only the first into a tombstone. An id listed
    // twice is skipped the second time, since it is by then stored as deleted.
    if (!(m.from_me || reach.others) || !deletable_for_everyone(m)) continue;
    // Must come before clear_to_tombstone, which resets `file`; afterwards nothing would show that
    // a file has to go.
    if (m.file) done.files.push_back(m.id);
    clear_to_tombstone(m, me ? std::optional<std::string>(me->user_id) : std::nullopt);
    if (auto saved = store::update_message(*client.store, m); !saved) return saved.error();
    // The id is copied for the payload before the next line moves the message away.
    marked.push_back(m.id);
    done.messages.push_back(std::move(m));
  }
  // No message was changed, so there is nothing to commit and the peers get no payload. The caller
  // sees the empty list and starts no flush.
  if (marked.empty()) return done;
  proto::payload::Delete payload{std::string(conv), std::move(marked)};
  if (auto queued = messaging::queue_payload_row(client, std::string(conv), std::move(payload),
                                                 std::move(reach.recipients));
      !queued)
    return queued.error();
  if (auto committed = tx.commit(); !committed) return committed.error();
  return done;
}

// The contact lock is held until the blocking work has finished, so the preview is not rewritten
// while another holder of the lock changes the contact.
asio::awaitable<Result<void>> refresh(Client& client, const std::string& conv) {
  auto guard = co_await client.contact_lock.lock();
  co_return co_await net::run_blocking(client.blocking, [&] { return messaging::refresh_preview(client, conv); });
}

void emit_cleared(Client& client, std::string_view conv) {
  proto::json::Writer w;
  w.begin_object();
  w.key("conv");
  w.string(conv);
  w.end_object();
  emit_account_event(client, events::CONV_CLEARED, w.str());
}

}  // namespace

bool deletable_for_everyone(const store::ChatMessage& m) {
  return !m.deleted && m.kind != "system" && m.kind != "call";
}

// The file is removed while `m.file` still tells that there is one; clear_to_tombstone resets it.
void make_tombstone(Client& client, store::ChatMessage& m, std::optional<std::string> by) {
  if (m.file) media::remove_attachment_file(client.profile_dir, m.id);
  clear_to_tombstone(m, std::move(by));
}

asio::awaitable<Result<void>> delete_messages(messaging::Messaging& messaging, std::string conv,
                                              std::vector<std::string> ids, bool everyone) {
  Client& client = messaging.client();
  // Runs before the message lock is taken. A group error is returned here even when the id list is
  // empty.
  auto reach = co_await net::run_blocking(client.blocking, [&] { return reach_of(client, conv, everyone); });
  if (!reach) co_return reach.error();
  if (ids.empty()) co_return co_await refresh(client, conv);
  if (!everyone) {
    Result<void> deleted;
    {
      auto held = co_await messaging.message_lock.lock();
      deleted = co_await net::run_blocking(client.blocking, [&] { return delete_here(client, conv, ids); });
    }
    if (!deleted) co_return deleted;
    co_return co_await refresh(client, conv);
  }
  // The empty value only lets the result outlive the block below, whose end releases the message
  // lock before files are removed and events sent.
  Result<Tombstones> tombstones = Tombstones{};
  {
    auto held = co_await messaging.message_lock.lock();
    tombstones = co_await net::run_blocking(
        client.blocking, [&] { return delete_for_everyone(client, conv, ids, std::move(*reach)); });
  }
  if (!tombstones) co_return tombstones.error();
  // Safe to lose only now: had the transaction failed, the stored messages would still refer to
  // these files.
  co_await net::run_blocking(client.blocking, [&] {
    for (const auto& id : tombstones->files) media::remove_attachment_file(client.profile_dir, id);
  });
  for (const auto& m : tombstones->messages) messaging::emit_message(client, events::MSG_UPDATE, m);
  // A non-empty list means an outbox row was committed with it, so there is something to send.
  if (!tombstones->messages.empty()) messaging::start_flush(client);
  co_return co_await refresh(client, conv);
}

asio::awaitable<Result<void>> clear_chat(messaging::Messaging& messaging, std::string conv, bool everyone,
                                         bool remove) {
  Client& client = messaging.client();
  // Refused before anything is queued or cleared, so a group chat stays as it was.
  if (everyone && proto::is_group_id(conv)) co_return fail(texts::GROUP_CLEAR_ONLY_LOCAL);
  // The row commits before anything is cleared: a kill in between leaves the
  // chat here for the user to clear again, never cleared here alone.
  if (everyone) {
    // The payload carries the present time, while the local clear below uses CLEAR_ALL and so has
    // no time limit.
    proto::payload::ClearChat payload{conv, now_ms(client), remove};
    auto queued = co_await messaging::enqueue_payload(client, conv, std::move(payload));
    if (!queued) co_return queued;
  }
  co_return co_await clear_conversation_local(client, std::move(conv), CLEAR_ALL, remove);
}

asio::awaitable<Result<void>> clear_conversation_local(Client& client, std::string conv, std::int64_t until,
                                                       bool remove) {
  auto cleared = co_await net::run_blocking(client.blocking, [&]() -> Result<void> {
    // The deletion hands back the ids of the removed messages; they are what the attachment files
    // are found by once the rows are gone.
    auto ids = store::delete_messages_until(*client.store, conv, until);
    if (!ids) return ids.error();
    for (const auto& id : *ids) media::remove_attachment_file(client.profile_dir, id);
    return {};
  });
  if (!cleared) co_return cleared;
  {
    auto guard = co_await client.contact_lock.lock();
    auto recorded = co_await net::run_blocking(client.blocking, [&]() -> Result<void> {
      auto contact = contact_or_default(client, conv);
      if (!contact) return contact.error();
      contact->unread_ids.clear();
      contact->marked_unread = false;
      // Without `remove` the chat keeps its pin, archive state and place in the list, and only the
      // unread marks are reset here.
      if (remove) {
        contact->last_body.reset();
        contact->last_ts = 0;
        contact->pinned_at = 0;
        contact->archived = false;
      }
      if (auto saved = store::save_contact(*client.store, *contact); !saved) return saved;
      // refresh_preview is given only the conversation's id, not this changed contact, so the save
      // above has to come first. With `remove` the preview was just emptied on purpose, and the
      // contact is sent out as it stands.
      if (!remove) return messaging::refresh_preview(client, conv);
      people::emit_contact(client, *contact);
      return {};
    });
    if (!recorded) co_return recorded;
  }
  emit_cleared(client, conv);
  co_return Result<void>{};
}

}  // namespace lumbrio::client::edits
