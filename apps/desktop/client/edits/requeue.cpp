/*
 * Queues the user's unconfirmed recent messages again for one peer. queue_rows gathers the
 * conversations shared with the peer, walks each of them oldest first, and lets resend_row decide
 * message by message, so the choice itself needs no store. Row keys are built from the message id
 * and the peer alone, so a second repair meets the same keys. The flush starts only after the
 * commit, and only when at least one row was queued.
 */
#include "apps/desktop/client/edits/requeue.h"

#include "apps/desktop/client/edits/edits_log.h"
#include "apps/desktop/client/edits/texts.h"
#include "apps/desktop/client/messaging/message_status.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/messaging/stored_payloads.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/transaction.h"
#include "base/saturating.h"
#include "proto/group_access.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace lumbrio::client::edits {

namespace asio = boost::asio;

namespace {

// A one-to-one chat goes by the message status. A group goes by the peer's own receipt, because
// the status can already say delivered while this peer has confirmed nothing; a peer without a
// receipt entry gets no re-send.
bool unconfirmed(const store::ChatMessage& m, bool in_group, const std::string& peer, std::int64_t now) {
  if (!m.from_me || m.deleted) return false;
  // The edge of the window still counts: at now 2'000'000'000'000 the limit is 1'999'395'200'000,
  // and only a smaller ts is refused.
  if (m.ts < saturating_sub(now, RESEND_WINDOW_MS)) return false;
  if (m.expires_at && now >= *m.expires_at) return false;
  if (!in_group) return m.status == messaging::status::SENT;
  const auto receipt = m.receipts.find(peer);
  return receipt != m.receipts.end() && receipt->second == store::RECEIPT_NONE &&
         m.status != messaging::status::SENDING && m.status != messaging::status::FAILED;
}

std::optional<proto::Payload> resend_payload(const store::ChatMessage& m) {
  if (m.kind == "text") return messaging::text_payload(m);
  // Without a blob the file was never uploaded, so there is nothing to point the peer to.
  if (m.kind == "file" && m.file && !m.file->r.blob.empty()) return messaging::file_payload(m);
  return std::nullopt;
}

// The conversations shared with the peer, the one-to-one chat first.
Result<std::vector<std::string>> shared_conversations(store::Store& store, const std::string& peer) {
  std::vector<std::string> convs;
  auto own = store::load_contact(store, peer);
  if (!own) return own.error();
  // An unknown contact counts as not blocked. A block drops only the direct chat; shared groups
  // are still collected below.
  if (!*own || !(*own)->blocked) convs.push_back(peer);
  auto all = store::load_contacts(store);
  if (!all) return all.error();
  for (const auto& c : all->contacts) {
    if (!c.group || c.group->left) continue;
    if (proto::find_member(c.group->state.members, peer)) convs.push_back(c.user_id);
  }
  return convs;
}

// Every message of the window, page by page, and the rows in one
// transaction: a kill leaves all of them queued or none (the reset's envelope
// then comes again).
Result<std::size_t> queue_rows(Client& client, const std::string& peer) {
  const std::int64_t now = now_ms(client);
  store::Transaction tx(*client.store);
  if (!tx.begun()) return tx.begun().error();
  auto convs = shared_conversations(*client.store, peer);
  if (!convs) return convs.error();
  std::size_t count = 0;
  for (const auto& conv : *convs) {
    const bool in_group = conv != peer;
    // The empty id sorts before real ids, so a message stamped exactly at the start of the window
    // is read too.
    store::MessagePosition after{saturating_sub(now, RESEND_WINDOW_MS), ""};
    for (;;) {
      auto page = store::load_messages_after(*client.store, conv, after, RESEND_PAGE);
      if (!page) return page.error();
      for (const auto& m : *page) {
        auto row = resend_row(m, in_group, peer, now);
        if (!row) continue;
        if (auto queued = store::outbox_insert(*client.store, fmt::format("rs-{}-{}", m.id, peer), *row); !queued)
          return queued.error();
        ++count;
      }
      // This also guards back() below against an empty page, which follows when a conversation
      // holds exactly 200 rows.
      if (page->size() < RESEND_PAGE) break;
      // The id goes with the time because several messages can share one ts.
      after = {page->back().ts, page->back().id};
    }
  }
  if (auto committed = tx.commit(); !committed) return committed.error();
  return count;
}

}  // namespace

std::optional<store::OutboxItem> resend_row(const store::ChatMessage& m, bool in_group, const std::string& peer,
                                            std::int64_t now) {
  if (!unconfirmed(m, in_group, peer, now)) return std::nullopt;
  auto payload = resend_payload(m);
  if (!payload) return std::nullopt;
  store::OutboxItem item{m.conv, std::move(*payload), std::nullopt, std::nullopt};
  // Without this list the other members of the group would be sent the message again.
  if (in_group) item.recipients = std::vector<std::string>{peer};
  return item;
}

asio::awaitable<Result<void>> requeue_after_repair(Client& client, std::string peer) {
  auto count = co_await net::run_blocking(client.blocking, [&] { return queue_rows(client, peer); });
  if (!count) co_return count.error();
  if (*count == 0) co_return Result<void>{};
  log().info(fmt::runtime(texts::RESENDING_AFTER_REPAIR), peer, *count);
  messaging::start_flush(client);
  co_return Result<void>{};
}

}  // namespace lumbrio::client::edits
