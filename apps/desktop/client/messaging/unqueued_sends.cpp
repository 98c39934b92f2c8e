/*
 * Turns the user's own messages that nothing will send any more from "sending" to "failed". The
 * pending uploads are read first, then the unqueued messages missing from that list are selected
 * and updated one by one, all inside one transaction that is committed last.
 */
#include "apps/desktop/client/messaging/unqueued_sends.h"

#include "apps/desktop/client/messaging/message_status.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/transaction.h"

#include <algorithm>

namespace lumbrio::client::messaging {

Result<std::size_t> fail_unqueued_sends(store::Store& store) {
  store::Transaction tx(store);
  if (!tx.begun()) return tx.begun().error();
  // Unreadable, it is an error: a file waiting for its upload must not fail.
  auto pending = store::kv_get_pending_uploads(store);
  if (!pending) return pending.error();
  // No stored list means no uploads, so each own unqueued message still "sending" then counts as
  // stuck.
  const std::vector<std::string> uploads = std::move(*pending).value_or(std::vector<std::string>{});
  auto stuck = store::select_unqueued_messages(store, [&](const store::ChatMessage& m) {
    return m.from_me && m.status == status::SENDING && std::find(uploads.begin(), uploads.end(), m.id) == uploads.end();
  });
  if (!stuck) return stuck.error();
  for (auto& m : *stuck) {
    m.status = std::string(status::FAILED);
    if (auto saved = store::update_message(store, m); !saved) return saved.error();
  }
  if (auto committed = tx.commit(); !committed) return committed.error();
  return stuck->size();
}

}  // namespace lumbrio::client::messaging
