// The checks and the store step are one trip to the blocking pool under the
// contact lock, so the timer compared is the one replaced; the new timer, its
// line and the row that tells the others commit together.
#include "apps/desktop/client/messaging/disappear_timer.h"

#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/messaging/system_messages.h"
#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/contact_record.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/transaction.h"
#include "proto/group_access.h"
#include "proto/payload.h"

#include <algorithm>

namespace lumbrio::client::messaging {
namespace {

namespace asio = boost::asio;

// Nothing when the user may set the timer of `conv`.
Result<void> may_set_timer(Client& client, std::string_view conv, std::string_view own_id) {
  if (!proto::is_group_id(conv)) {
    auto contact = store::load_contact(*client.store, conv);
    if (!contact) return contact.error();
    if (*contact && (*contact)->blocked) return fail(texts::TIMER_PEER_BLOCKED);
    return {};
  }
  auto state = load_group_as_member(client, conv);
  if (!state) return state.error();
  if (state->only_admins_edit && !proto::is_admin(state->members, own_id)) return fail(texts::TIMER_ONLY_ADMINS);
  return {};
}

struct Stored {
  store::Contact record;
  bool changed = false;
};

}  // namespace

bool is_disappear_choice(std::uint32_t secs) noexcept {
  return std::find(DISAPPEAR_CHOICES.begin(), DISAPPEAR_CHOICES.end(), secs) != DISAPPEAR_CHOICES.end();
}

asio::awaitable<Result<store::Contact>> set_disappear(Client& client, std::string conv, std::uint32_t secs) {
  if (!is_disappear_choice(secs)) co_return fail(texts::INVALID_TIMER);
  const auto me = current_me(client);
  if (!me) co_return fail(NOT_REGISTERED_TEXT);
  auto locked = co_await client.contact_lock.lock();
  auto stored = co_await net::run_blocking(client.blocking, [&]() -> Result<Stored> {
    store::Transaction tx(*client.store);
    if (!tx.begun()) return tx.begun().error();
    if (auto allowed = may_set_timer(client, conv, me->user_id); !allowed) return allowed.error();
    auto record = contact_or_default(client, conv);
    if (!record) return record.error();
    if (record->disappear == secs) return Stored{std::move(*record), false};
    auto recipients = group_recipients(client, conv);
    if (!recipients) return recipients.error();
    record->disappear = secs;
    if (auto saved = store::save_contact(*client.store, *record); !saved) return saved.error();
    // The row before the timer line, which announces itself: a failed row
    // leaves nothing told.
    if (auto queued = queue_payload_row(client, conv, proto::payload::Timer{conv, secs}, std::move(*recipients));
        !queued)
      return queued.error();
    if (auto added = add_system_message(client, conv, {.t = "timer", .by = me->user_id, .secs = secs}, now_ms(client));
        !added)
      return added.error();
    if (auto committed = tx.commit(); !committed) return committed.error();
    return Stored{std::move(*record), true};
  });
  locked.release();
  if (!stored) co_return stored.error();
  if (!stored->changed) co_return std::move(stored->record);
  start_flush(client);
  auto record = co_await net::run_blocking(client.blocking, [&] { return contact_or_default(client, conv); });
  co_return record;
}

}  // namespace lumbrio::client::messaging
