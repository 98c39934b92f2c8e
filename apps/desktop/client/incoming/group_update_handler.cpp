// An incoming group state: the stale-after-leaving rule, a leave that crossed
// another change in either order, the group rules, the "groups" privacy rule
// for a group new to the user, then the apply, all under the group lock.
#include "apps/desktop/client/incoming/payload_kinds.h"

#include "apps/desktop/client/groups/apply_group_state.h"
#include "apps/desktop/client/groups/groups.h"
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
#include <string>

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
  // The state the sender left, when the update is their own leave and nothing else.
  std::optional<proto::GroupState> left_from = std::nullopt;
};

// The changes the rules find, or none when they refuse (logged).
std::optional<std::vector<proto::GroupChange>> judged(const proto::GroupState* previous,
                                                      const proto::GroupState& state, const EnvelopeContext& ctx) {
  auto changes = proto::check_group_update(previous, state, ctx.from_user, ctx.me.user_id);
  if (!changes) {
    log().info(fmt::runtime(texts::GROUP_UPDATE_REFUSED), changes.error().text());
    return std::nullopt;
  }
  return std::move(*changes);
}

// Two changes made from the same state carry the same version, and the rules
// refuse the one that arrives second. When one of them is a member leaving,
// refusing the other splits the devices at that version for good: where the
// leave came second the leaver stays listed and their later join request is
// turned away, where the other change came second it is missing. Both orders
// end in the other change with the leave taken on top, at the shared version.

// `change` without `leaver`, to replace the stored state at its version. It is
// judged as the next version, so the rules see what it changes there.
Result<std::optional<Checked>> with_leave_on_top(const proto::GroupState& stored, const proto::GroupState& change,
                                                 std::string_view leaver, const EnvelopeContext& ctx) {
  proto::GroupState rebased = groups::state_without(change, leaver);
  rebased.version = stored.version + 1;
  auto changes = judged(&stored, rebased, ctx);
  if (!changes) return std::nullopt;
  rebased.version = stored.version;
  return std::optional<Checked>(Checked{std::move(*changes), false, std::move(rebased)});
}

// The leave came second: its sender is gone from it but still listed in the
// stored state, which is then the other change.
bool is_crossed_leave(const proto::GroupState& stored, const proto::GroupState& state, std::string_view sender) {
  return state.id == stored.id && state.version == stored.version &&
         proto::find_member(stored.members, sender) != nullptr && proto::find_member(state.members, sender) == nullptr;
}

// `state` is `sender` leaving `previous` and nothing else, as leave_group makes it.
bool is_own_leave(const proto::GroupState& previous, const proto::GroupState& state, std::string_view sender) {
  if (proto::find_member(previous.members, sender) == nullptr) return false;
  proto::GroupState left = groups::state_without(previous, sender);
  left.version = previous.version + 1;
  return left == state;
}

// The leave came first: a change from someone else at its version, while the
// stored state is still exactly the leave taken last. (A change that took the
// leaver out too ends as it is, as where it came first.)
bool crosses_stored_leave(const proto::GroupState& stored, const groups::Leave* leave, const proto::GroupState& state,
                          std::string_view sender) {
  return leave != nullptr && sender != leave->user && state.id == stored.id && state.version == stored.version &&
         is_own_leave(leave->before, stored, leave->user);
}

// None when the update is ignored. Blocking; `leave` is the group's entry of
// Groups::leaves, read under the group lock.
Result<std::optional<Checked>> check_update(Client& client, const EnvelopeContext& ctx, const proto::GroupState& state,
                                            const groups::Leave* leave) {
  auto stored = messaging::load_group(client, state.id);
  if (!stored) return stored.error();
  if (*stored && (*stored)->left && state.version <= (*stored)->state.version) return std::nullopt;
  const proto::GroupState* previous = *stored && !(*stored)->left ? &(*stored)->state : nullptr;
  if (previous && is_crossed_leave(*previous, state, ctx.from_user))
    return with_leave_on_top(*previous, *previous, ctx.from_user, ctx);
  if (previous && crosses_stored_leave(*previous, leave, state, ctx.from_user)) {
    // Judged first against the state it was made from, as where it came
    // first, so the sender's rights decide on both states.
    if (!judged(&leave->before, state, ctx)) return std::nullopt;
    return with_leave_on_top(*previous, state, leave->user, ctx);
  }
  auto changes = judged(previous, state, ctx);
  if (!changes) return std::nullopt;
  Checked checked{std::move(*changes)};
  // The user's own devices are never held to the user's own rule.
  checked.refused_by_privacy = !ctx.from_me && joins(checked.changes) &&
                               !people::privacy_allows(client, "groups", ctx.from_user);
  if (previous && is_own_leave(*previous, state, ctx.from_user)) checked.left_from = *previous;
  return std::optional<Checked>(std::move(checked));
}

}  // namespace

asio::awaitable<Result<>> handle_group_update(Incoming& incoming, const EnvelopeContext& ctx,
                                              proto::payload::GroupUpdate update) {
  Client& client = incoming.client();
  auto guard = co_await incoming.groups->group_lock.lock();
  auto& leaves = incoming.groups->leaves;
  const std::string id = update.state.id;
  const auto found = leaves.find(id);
  const groups::Leave* leave = found == leaves.end() ? nullptr : &found->second;
  auto checked =
      co_await net::run_blocking(client.blocking, [&] { return check_update(client, ctx, update.state, leave); });
  if (!checked) co_return checked.error();
  if (!*checked) co_return Result<>();
  if ((*checked)->refused_by_privacy)
    co_return co_await leave_group_for_privacy(incoming, std::move(update.state), ctx.from_user, ctx.me.user_id);
  if ((*checked)->changes.empty()) co_return Result<>();
  proto::GroupState applied = (*checked)->rebased ? std::move(*(*checked)->rebased) : std::move(update.state);
  auto done = co_await groups::apply_group_state(*incoming.groups, std::move(applied), ctx.from_user,
                                                 std::move((*checked)->changes), ctx.ts);
  if (!done) co_return done;
  // Once anything else is taken, a change at the leave's version is stale again.
  if ((*checked)->left_from) {
    leaves.insert_or_assign(id, groups::Leave{ctx.from_user, std::move(*(*checked)->left_from)});
  } else {
    leaves.erase(id);
  }
  co_return done;
}

}  // namespace lumbrio::client::incoming
