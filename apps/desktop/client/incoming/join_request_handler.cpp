// Someone opened a group's invite link: checked against the stored group,
// then admitted at once or kept as a request for an admin.
#include "apps/desktop/client/incoming/payload_kinds.h"

#include "apps/desktop/client/groups/apply_group_patch.h"
#include "apps/desktop/client/incoming/incoming_log.h"
#include "apps/desktop/client/incoming/payload_texts.h"
#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/messaging/user_label.h"
#include "apps/desktop/client/people/emit_contact.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/contact_record.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/contacts.h"
#include "proto/group_access.h"

#include <algorithm>

#include <fmt/format.h>

namespace lumbrio::client::incoming {
namespace {

namespace asio = boost::asio;

// `ignore` ends without a write or a notice, `at_once` adds the requester through a group patch,
// and `by_admin` stores the request and notifies the user.
enum class Admission { ignore, at_once, by_admin };

// Blocking.
Result<Admission> admission(Client& client, const EnvelopeContext& ctx, const proto::payload::JoinRequest& req) {
  auto group = messaging::load_group(client, req.group);
  if (!group) return group.error();
  if (!*group) return Admission::ignore;
  const store::GroupInfo& info = **group;
  const proto::GroupState& state = info.state;
  // The user must still be in the group with the invite right, and the requester neither a member
  // nor banned. The token has to equal the group's current one, so a link whose token has since
  // been replaced no longer admits. `state.invite` is tested before it is dereferenced.
  const bool valid = !info.left && proto::has_admin_right(state, ctx.me.user_id, proto::AdminRight::invite) &&
                     !proto::find_member(state.members, ctx.from_user) &&
                     !proto::list_contains(state.banned, ctx.from_user) && state.invite &&
                     state.invite->token == req.token;
  if (!valid) return Admission::ignore;
  // Approval counts only in a group that is not public: public with approval on gives `at_once`,
  // not public with approval on gives `by_admin`, and approval off gives `at_once` in either.
  return state.public_ || !state.invite->approval ? Admission::at_once : Admission::by_admin;
}

// The request in the group's record (one per user, the newest kept), and a
// record for the requester. Blocking; under the contact lock.
Result<std::optional<store::Contact>> record_request(Client& client, const EnvelopeContext& ctx,
                                                     const std::string& group_id) {
  auto group = contact_or_default(client, group_id);
  if (!group) return group.error();
  if (!group->group) return std::nullopt;
  auto& requests = group->group->requests;
  // Removing the user's earlier entry before appending moves a repeated request to the end with
  // its new time, so the front is the one recorded longest ago. A repeat leaves the size as it
  // was; a new user in a full list makes it one too long, and dropping the front restores the
  // limit.
  std::erase_if(requests, [&](const store::JoinReq& r) { return r.user == ctx.from_user; });
  requests.push_back(store::JoinReq{ctx.from_user, ctx.ts});
  if (requests.size() > MAX_JOIN_REQUESTS) requests.erase(requests.begin());
  if (auto saved = store::save_contact(*client.store, *group); !saved) return saved.error();

  auto requester = store::load_contact(*client.store, ctx.from_user);
  if (!requester) return requester.error();
  // A record is created only when there is none, so what is already stored about the requester is
  // not overwritten.
  if (!*requester) {
    store::Contact fresh;
    fresh.user_id = ctx.from_user;
    if (auto saved = store::save_contact(*client.store, fresh); !saved) return saved.error();
  }
  return std::optional<store::Contact>(std::move(*group));
}

}  // namespace

asio::awaitable<Result<>> handle_join_request(Incoming& incoming, const EnvelopeContext& ctx,
                                              proto::payload::JoinRequest request) {
  if (ctx.from_me || !proto::is_group_id(request.group)) co_return Result<>();
  Client& client = incoming.client();
  // This check runs without the contact lock and its copy of the group is not passed on.
  // `record_request` loads the record again under the lock, so its write starts from the current
  // state.
  auto admit = co_await net::run_blocking(client.blocking, [&] { return admission(client, ctx, request); });
  if (!admit) co_return admit.error();
  if (*admit == Admission::ignore) co_return Result<>();

  if (*admit == Admission::at_once) {
    proto::GroupPatch patch;
    patch.add = {ctx.from_user};
    auto added = co_await groups::apply_group_patch(*incoming.groups, request.group, std::move(patch));
    // A failed admission is logged and the payload still counts as handled, so it does not surface
    // as a failure of the envelope.
    if (!added) log().warn(fmt::runtime(texts::LINK_JOIN_FAILED), added.error().for_log());
    co_return Result<>();
  }

  std::optional<store::Contact> group;
  {
    // The lock covers only the load, change and save. The block ends it before the contact is
    // announced and the notification shown, and `group` is declared outside to outlive it.
    auto guard = co_await client.contact_lock.lock();
    auto recorded =
        co_await net::run_blocking(client.blocking, [&] { return record_request(client, ctx, request.group); });
    if (!recorded) co_return recorded.error();
    group = std::move(*recorded);
  }
  // Empty when the record no longer held a group on the second load; then there is nothing to
  // announce.
  if (!group) co_return Result<>();
  people::emit_contact(client, *group);
  const std::string who = co_await net::run_blocking(client.blocking,
                                                     [&] { return messaging::user_label(client, ctx.from_user); });
  notify_for_account(client, display_name(*group), fmt::format(fmt::runtime(texts::WANTS_TO_JOIN.shown()), who));
  co_return Result<>();
}

}  // namespace lumbrio::client::incoming
