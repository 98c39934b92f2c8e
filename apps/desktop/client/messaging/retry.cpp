/*
 * Puts a failed own message back on its way. Under the message lock and in one transaction, the
 * stored message is loaded, judged by resend_of, set to "sending" and queued either as an outbox
 * row or as a pending upload. Only after the commit is the new status announced and, with the lock
 * released, the actual sending started: finish_send for a file, a flush for the rest. A failure at
 * any step up to the commit returns its error and starts nothing.
 */
#include "apps/desktop/client/messaging/retry.h"

#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/messaging/message_status.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/messaging/stored_payloads.h"
#include "apps/desktop/client/messaging/stored_message.h"
#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/session/client_hooks.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/messages.h"
#include "apps/desktop/store/outbox.h"
#include "apps/desktop/store/transaction.h"

#include <optional>
#include <variant>

namespace lumbrio::client::messaging {
namespace {

namespace asio = boost::asio;

// What a retry sends again: a payload for the outbox, or the attachment's
// upload for a file message.
struct Upload {};
using Resend = std::variant<Upload, proto::Payload>;

// Carries the outcome out of the locked part: the message for the status event, the variant to
// pick what to start.
struct Retried {
  store::ChatMessage message;
  Resend resend;
};

// The payload a failed own message is sent again with; none for a message
// that is not retried.
Result<std::optional<Resend>> resend_of(const store::ChatMessage& m) {
  if (!m.from_me || m.status != status::FAILED) return std::nullopt;
  if (m.kind == "file") return std::optional<Resend>(Upload{});
  if (m.kind == "text") return std::optional<Resend>(proto::Payload(text_payload(m)));
  if (m.kind == "pack") {
    auto pack = pack_payload(m);
    if (!pack) return pack.error();
    return std::optional<Resend>(proto::Payload(std::move(*pack)));
  }
  return std::nullopt;
}

}  // namespace

asio::awaitable<Result<void>> retry_message(Messaging& messaging, media::MediaState& media, std::string id) {
  Client& client = messaging.client();
  // Must stay a named local: the coroutine reaches its captures through this closure, which has to
  // outlive the co_await below.
  auto take = [&]() -> asio::awaitable<Result<std::optional<Retried>>> {
    const auto held = co_await messaging.message_lock.lock();
    auto taken = co_await net::run_blocking(client.blocking, [&]() -> Result<std::optional<Retried>> {
      store::Transaction tx(*client.store);
      if (!tx.begun()) return tx.begun().error();
      auto found = stored_message(*client.store, id);
      if (!found) return found.error();
      store::ChatMessage& m = *found;
      auto resend = resend_of(m);
      if (!resend) return resend.error();
      // An empty inner value is no error: the transaction is left uncommitted and retry_message
      // reports success.
      if (!*resend) return std::nullopt;
      const ChannelName channel = m.ch ? ChannelName(*m.ch) : std::nullopt;
      auto recipients = channel_recipients(client, m.conv, channel);
      if (!recipients) return recipients.error();
      // Straight back to "sending": the status rule never moves a status back.
      m.status = std::string(status::SENDING);
      if (auto saved = store::update_message(*client.store, m); !saved) return saved.error();
      Result<void> queued;
      if (std::holds_alternative<Upload>(**resend)) {
        queued = media.pending_uploads.change(*client.store, id, media::PendingUploads::Change::add);
      } else {
        // The payload is copied, not moved, since the variant still goes into Retried. The message
        // id serves as the row's key.
        const store::OutboxItem item{m.conv, std::get<proto::Payload>(**resend), id, std::move(*recipients)};
        queued = store::outbox_insert(*client.store, id, item);
      }
      if (!queued) return queued.error();
      if (auto committed = tx.commit(); !committed) return committed.error();
      return Retried{std::move(m), std::move(**resend)};
    });
    // Still under the lock, so that no other holder of it can change the message between commit
    // and announcement.
    if (taken && *taken) emit_status(client, (*taken)->message);
    co_return taken;
  };
  auto retried = co_await take();
  if (!retried) co_return retried.error();
  if (!*retried) co_return Result<void>{};
  if (std::holds_alternative<Upload>((*retried)->resend))
    spawn(client, client.hooks->finish_send(client, id));
  else
    start_flush(client);
  co_return Result<void>{};
}

}  // namespace lumbrio::client::messaging
