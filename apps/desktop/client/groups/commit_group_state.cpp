/*
 * Numbers a locally made group state, has the group rules derive the list of changes, applies them
 * here and then queues the state for sending. An empty change list skips both steps and goes
 * straight to reading the record. Applying comes first, so a state that could not be applied on
 * this device is never sent.
 */
#include "apps/desktop/client/groups/commit_group_state.h"

#include "apps/desktop/client/groups/apply_group_state.h"
#include "apps/desktop/client/messaging/outbox.h"
#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/contacts.h"
#include "proto/group_rules.h"
#include "proto/payload.h"

#include <algorithm>

namespace lumbrio::client::groups {
namespace {

namespace asio = boost::asio;

// Old members, then new ones, each once, the user last.
messaging::Recipients recipients_of(const std::optional<proto::GroupState>& old, const proto::GroupState& next,
                                    const std::string& own) {
  // Old members are included so that removed ones hear of it too: old A, own, B and next B, own, C
  // give A, B, C, own.
  messaging::Recipients out;
  auto add = [&](const std::string& user) {
    if (user != own && std::find(out.begin(), out.end(), user) == out.end()) out.push_back(user);
  };
  if (old)
    for (const auto& m : old->members) add(m.user);
  for (const auto& m : next.members) add(m.user);
  out.push_back(own);
  return out;
}

}  // namespace

asio::awaitable<Result<store::Contact>> commit_group_state(Groups& groups, std::optional<proto::GroupState> old,
                                                           proto::GroupState next) {
  Client& client = groups.client();
  const auto me = current_me(client);
  if (!me) co_return fail(NOT_REGISTERED_TEXT);
  // Copied because `next` is moved into the payload before the record is loaded.
  const std::string conv = next.id;
  // Version 7 is followed by 8; a group without an old state starts at 1.
  next.version = old ? old->version + 1 : 1;
  auto changes = proto::check_group_update(old ? &*old : nullptr, next, me->user_id, me->user_id);
  if (!changes) co_return changes.error();
  if (!changes->empty()) {
    // Built while `next` is still whole; the payload below takes it over.
    std::optional<messaging::Recipients> recipients = recipients_of(old, next, me->user_id);
    auto applied = co_await apply_group_state(groups, next, me->user_id, std::move(*changes), now_ms(client));
    if (!applied) co_return applied.error();
    proto::Payload update = proto::payload::GroupUpdate{std::move(next)};
    auto queued = co_await messaging::enqueue_payload(client, conv, std::move(update), std::move(recipients));
    if (!queued) co_return queued.error();
  }
  auto record = co_await net::run_blocking(client.blocking, [&] { return store::load_contact(*client.store, conv); });
  if (!record) co_return record.error();
  if (!*record) co_return fail(client::texts::GROUP_NOT_FOUND);
  co_return std::move(**record);
}

}  // namespace lumbrio::client::groups
