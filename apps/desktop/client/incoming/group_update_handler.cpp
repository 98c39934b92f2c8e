// An incoming group state: the stale-after-leaving rule, a leave that crossed
// another change, the group rules, the "groups" privacy rule for a group new
// to the user, then the apply, all under the group lock.
#include "apps/desktop/client/incoming/payload_kinds.h"

#include "apps/desktop/client/groups/apply_group_state.h"
#include "apps/desktop/client/groups/membership_changes.h"
#include "apps/desktop/client/incoming/incoming_log.h"
#include "apps/desktop/client/incoming/payload_texts.h"
#include "apps/desktop/client/incoming/refusal.h"
#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/people/privacy.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/net/blocking.h"
#include "proto/group_access.h"
#include "proto/group_rules.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

namespace lumbrio::client::incoming {
namespace {

namespace asio = boost::asio;
namespace gc = proto::group_change;

bool joins(const std::vector<proto::GroupChange>& changes) {
  return std::any_of(changes.begin(), changes.end(), [](const proto::GroupChange& c) {
    return std::holds_alternative<gc::Created>(c) || std::holds_alternative<gc::Joined>(c);
  });
}

struct Checked {
  std::vector<proto::GroupChange> changes;
  bool refused_by_privacy = false;
  // Applied instead of the state that came, when set.
  std::optional<proto::GroupState> rebased = std::nullopt;
};

// Two changes made from the same state carry the same version, and the rules
// refuse the one that arrives second. When that one is its sender leaving
// (the sender is gone from it but still in the stored state), refusing it
// would keep the leaver listed for good and turn their later join request
// away: the leave is taken onto the stored state instead, at its version.
bool is_crossed_leave(const proto::GroupState& stored, const proto::GroupState& state, std::string_view sender) {
  return state.id == stored.id && state.version == stored.version &&
         proto::find_member(stored.members, sender) != nullptr && proto::find_member(state.members, sender) == nullptr;
}

Result<std::optional<Checked>> crossed_leave(const proto::GroupState& stored, const EnvelopeContext& ctx) {
  proto::GroupState left = groups::state_without(stored, ctx.from_user);
  // Judged as the next version, so the rules see a leave and nothing else.
  left.version = stored.version + 1;
  auto changes = proto::check_group_update(&stored, left, ctx.from_user, ctx.me.user_id);
  if (!changes) {
    log().info(fmt::runtime(texts::GROUP_UPDATE_REFUSED), changes.error().text());
    return std::nullopt;
  }
  left.version = stored.version;
  return std::optional<Checked>(Checked{std::move(*changes), false, std::move(left)});
}

// None when the update is ignored. Blocking.
Result<std::optional<Checked>> check_update(Client& client, const EnvelopeContext& ctx,
                                            const proto::GroupState& state) {
  auto stored = messaging::load_group(client, state.id);
  if (!stored) return stored.error();
  if (*stored && (*stored)->left && state.version <= (*stored)->state.version) return std::nullopt;
  const proto::GroupState* previous = *stored && !(*stored)->left ? &(*stored)->state : nullptr;
  if (previous && is_crossed_leave(*previous, state, ctx.from_user)) return crossed_leave(*previous, ctx);
  auto changes = proto::check_group_update(previous, state, ctx.from_user, ctx.me.user_id);
  if (!changes) {
    log().info(fmt::runtime(texts::GROUP_UPDATE_REFUSED), changes.error().text());
    return std::nullopt;
  }
  Checked checked{std::move(*changes)};
  // The user's own devices are never held to the user's own rule.
  checked.refused_by_privacy = !ctx.from_me && joins(checked.changes) &&
                               !people::privacy_allows(client, "groups", ctx.from_user);
  return std::optional<Checked>(std::move(checked));
}

}  // namespace

asio::awaitable<Result<>> handle_group_update(Incoming& incoming, const EnvelopeContext& ctx,
                                              proto::payload::GroupUpdate update) {
  Client& client = incoming.client();
  auto guard = co_await incoming.groups->group_lock.lock();
  auto checked = co_await net::run_blocking(client.blocking, [&] { return check_update(client, ctx, update.state); });
  if (!checked) co_return checked.error();
  if (!*checked) co_return Result<>();
  if ((*checked)->refused_by_privacy)
    co_return co_await leave_group_for_privacy(incoming, std::move(update.state), ctx.from_user, ctx.me.user_id);
  if ((*checked)->changes.empty()) co_return Result<>();
  proto::GroupState applied = (*checked)->rebased ? std::move(*(*checked)->rebased) : std::move(update.state);
  co_return co_await groups::apply_group_state(*incoming.groups, std::move(applied), ctx.from_user,
                                               std::move((*checked)->changes), ctx.ts);
}

}  // namespace lumbrio::client::incoming
