// Message statuses.
#include "apps/desktop/client/messaging/message_status.h"

#include "apps/desktop/client/messaging/emitters.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/messages.h"

#include <array>
#include <cassert>

namespace lumbrio::client::messaging {
namespace {

// Ranks run from 1 for SENDING to 4 for READ. Any status outside the list, FAILED included, ranks
// 0, so each listed one can replace it.
int rank(std::string_view s) {
  constexpr std::array ORDER = {status::SENDING, status::SENT, status::DELIVERED, status::READ};
  for (std::size_t i = 0; i < ORDER.size(); ++i)
    if (ORDER[i] == s) return static_cast<int>(i) + 1;
  return 0;
}

}  // namespace

bool apply_status(store::ChatMessage& m, std::string_view new_status, std::optional<std::int64_t> server_ts) {
  bool changed = false;
  // A status only moves forward: DELIVERED (3) arriving after READ (4) is ignored. FAILED is let
  // through from any other status, and SENDING (1) can follow it because FAILED ranks 0.
  if (m.status != new_status && (new_status == status::FAILED || rank(new_status) > rank(m.status))) {
    m.status = std::string(new_status);
    changed = true;
  }
  // Judged apart from the status, so a new server time counts as a change even when the status was
  // refused.
  if (server_ts && *server_ts != m.ts) {
    m.ts = *server_ts;
    changed = true;
  }
  return changed;
}

boost::asio::awaitable<Result<void>> set_message_status(Messaging& messaging, std::string id, std::string status,
                                                        std::optional<std::int64_t> server_ts) {
  // The guard lives in this coroutine's frame, so the lock stays held until the awaited work below
  // has finished.
  const MessageLock::Guard held = co_await messaging.message_lock.lock();
  co_return co_await set_message_status_held(messaging.client(), held, std::move(id), std::move(status),
                                             server_ts);
}

boost::asio::awaitable<Result<void>> set_message_status_held(Client& client, const MessageLock::Guard& held,
                                                             std::string id, std::string status,
                                                             std::optional<std::int64_t> server_ts) {
  assert(held.owns());
  (void)held;
  // Load and save are separate trips to the pool; the message lock held across both keeps other
  // changes from slipping in between.
  auto found = co_await net::run_blocking(client.blocking, [&] { return store::load_message(*client.store, id); });
  if (!found) co_return found.error();
  // A message that is no longer stored is not an error.
  if (!*found) co_return Result<void>();
  store::ChatMessage message = std::move(**found);
  if (!apply_status(message, status, server_ts)) co_return Result<void>();
  auto saved = co_await net::run_blocking(client.blocking, [&] { return store::update_message(*client.store, message); });
  if (saved) emit_status(client, message);
  co_return Result<void>();
}

boost::asio::awaitable<Result<void>> settle_message_status(Messaging& messaging, std::string id, std::string status,
                                                           std::optional<std::int64_t> server_ts,
                                                           store::TransactionStep also) {
  Client& client = messaging.client();
  const MessageLock::Guard held = co_await messaging.message_lock.lock();
  auto changed = co_await net::run_blocking(client.blocking, [&]() -> Result<std::optional<store::ChatMessage>> {
    store::Transaction tx(*client.store);
    if (!tx.begun()) return tx.begun().error();
    auto found = store::load_message(*client.store, id);
    if (!found) return found.error();
    std::optional<store::ChatMessage> message = std::move(*found);
    // Dropping an unchanged message skips both the write and the later event, but the transaction
    // goes on.
    if (message && !apply_status(*message, status, server_ts)) message.reset();
    if (message) {
      if (auto saved = store::update_message(*client.store, *message); !saved) return saved.error();
    }
    // Runs even when the message is missing or unchanged. Its failure returns before the commit,
    // so the status change is not kept either.
    if (also) {
      if (auto done = also(); !done) return done.error();
    }
    if (auto committed = tx.commit(); !committed) return committed.error();
    return message;
  });
  if (!changed) co_return changed.error();
  // Emitted only after the commit, so the page never hears of a status that was not stored.
  if (*changed) emit_status(client, **changed);
  co_return Result<void>();
}

}  // namespace lumbrio::client::messaging
