/*
 * Commits an outgoing message together with everything that belongs to it, then sets it moving.
 * write_send does the store work as one transaction: the message, the contact's last-message
 * fields, the optional outbox row, the optional extra step, the commit. A step that fails returns
 * early, before anything is committed. store_and_queue holds the contact lock around this and,
 * once it is released, announces the contact and starts a flush if a row was queued.
 */
#include "apps/desktop/client/messaging/store_and_queue.h"

#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/messaging/preview_text.h"
#include "apps/desktop/client/people/emit_contact.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/contact_record.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/messages.h"

namespace lumbrio::client::messaging {

namespace {

// Blocking, under the contact lock.
Result<store::Contact> write_send(Client& client, const store::ChatMessage& message, const OwnSend& send) {
  store::Transaction tx(*client.store);
  if (!tx.begun()) return tx.begun().error();
  if (auto inserted = store::insert_message(*client.store, message); !inserted) return inserted.error();
  auto contact = contact_or_default(client, message.conv);
  if (!contact) return contact.error();
  contact->last_body = body_preview(message);
  contact->last_ts = message.ts;
  contact->last_from_me = true;
  if (auto saved = store::save_contact(*client.store, *contact); !saved) return saved.error();
  if (send.row) {
    if (auto queued = store::outbox_insert(*client.store, message.id, *send.row); !queued) return queued.error();
  }
  if (send.also) {
    // Runs inside the open transaction, so its failure also undoes the message and the row.
    if (auto done = send.also(); !done) return done.error();
  }
  if (auto committed = tx.commit(); !committed) return committed.error();
  return contact;
}

}  // namespace

boost::asio::awaitable<Result<void>> store_and_queue(Client& client, const store::ChatMessage& message,
                                                     OwnSend send) {
  // Declared outside the block so that the lock ends before the result is used; the initial Error
  // only holds the place.
  Result<store::Contact> recorded = Error();
  {
    const auto contacts = co_await client.contact_lock.lock();
    recorded = co_await net::run_blocking(client.blocking, [&] { return write_send(client, message, send); });
  }
  if (!recorded) co_return recorded.error();
  people::emit_contact(client, *recorded);
  if (send.row) start_flush(client);
  co_return Result<void>{};
}

}  // namespace lumbrio::client::messaging
