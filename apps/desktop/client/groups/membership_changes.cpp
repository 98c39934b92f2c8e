// Store work goes to the blocking pool in one trip per step; the group lock
// is held from the load to the end of the commit, the contact lock only
// around a record's own load-change-save.
#include "apps/desktop/client/groups/membership_changes.h"

#include "apps/desktop/client/groups/apply_group_patch.h"
#include "apps/desktop/client/groups/commit_group_state.h"
#include "apps/desktop/client/groups/group_ids.h"
#include "apps/desktop/client/groups/texts.h"
#include "apps/desktop/client/messaging/texts.h"
#include "apps/desktop/client/people/emit_contact.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/contacts.h"
#include "base/text.h"
#include "proto/group_access.h"
#include "proto/group_rules.h"

#include <algorithm>
#include <optional>

namespace lumbrio::client::groups {
namespace {

namespace asio = boost::asio;
using proto::GroupMember;
using proto::GroupState;

// The stored record of a group conversation; "grup bulunamadı" without one.
Result<store::Contact> group_record(Client& client, std::string_view conv) {
  // The outer result carries a store error, the inner optional is empty when no record exists. A
  // person's record, which has no group part, gets the same error as a missing one, so after a
  // success callers may use `->group` without testing it.
  auto found = store::load_contact(*client.store, conv);
  if (!found) return found.error();
  if (!*found || !(*found)->group) return fail(client::texts::GROUP_NOT_FOUND);
  return std::move(**found);
}

}  // namespace

std::vector<GroupMember> new_group_members(std::string_view own_id, const std::vector<std::string>& given) {
  std::vector<GroupMember> members;
  GroupMember own;
  own.user = std::string(own_id);
  own.admin = true;
  // The user goes in before the loop, so the member lookup below also skips the user's own id
  // among the given ones.
  members.push_back(std::move(own));
  for (const auto& entry : given) {
    const std::string user(trim(entry));
    // The lookup sees the trimmed id and the members added so far. With own id "u-a", the entries
    // " u-d ", "u-a", "", "u-d" give u-a, u-d.
    if (user.empty() || proto::is_group_id(user) || proto::find_member(members, user)) continue;
    GroupMember added;
    added.user = user;
    members.push_back(std::move(added));
  }
  return members;
}

GroupState state_without(const GroupState& state, std::string_view user) {
  GroupState next = state;
  std::erase_if(next.members, [&](const GroupMember& m) { return m.user == user; });
  const bool admin_left = std::any_of(next.members.begin(), next.members.end(), [](const GroupMember& m) { return m.admin; });
  // The emptiness test must come first, as front() of an empty list is undefined. Taking admin u-a
  // out of u-a, u-b, u-c makes u-b admin; taking out a sole member leaves an empty list, which
  // leave_group tests for.
  if (!next.members.empty() && !admin_left) next.members.front().admin = true;
  return next;
}

asio::awaitable<Result<store::Contact>> create_group(Groups& groups, std::string name, std::vector<std::string> members) {
  Client& client = groups.client();
  const auto me = current_me(client);
  if (!me) co_return fail(NOT_REGISTERED_TEXT);
  GroupState state;
  state.members = new_group_members(me->user_id, members);
  // The count includes the user, so a size of 1 means that no given entry survived the filter.
  if (state.members.size() < 2) co_return fail(texts::NO_OTHER_MEMBER);
  if (auto counted = check_member_count(state.members.size()); !counted) co_return counted.error();
  state.id = new_group_id(client.random);
  // Trimming comes before cutting, so blanks in front don't use up the allowed length.
  state.name = std::string(cut_chars(trim(name), proto::GROUP_NAME_MAX_CHARS));
  state.created_by = me->user_id;
  auto held = co_await groups.group_lock.lock();
  // No earlier state is passed because the group is new. The lock stays in this coroutine's frame
  // until the commit has finished.
  co_return co_await commit_group_state(groups, std::nullopt, std::move(state));
}

asio::awaitable<Result<void>> leave_group(Groups& groups, std::string conv) {
  Client& client = groups.client();
  const auto me = current_me(client);
  if (!me) co_return fail(NOT_REGISTERED_TEXT);
  // Taken before the load, so that no other holder of this lock can change the state between
  // reading it and committing its successor.
  auto held = co_await groups.group_lock.lock();
  auto record = co_await net::run_blocking(client.blocking, [&] { return group_record(client, conv); });
  if (!record) co_return record.error();
  const store::GroupInfo& info = *record->group;
  // Leaving twice succeeds and commits nothing.
  if (info.left || !proto::find_member(info.state.members, me->user_id)) co_return Result<void>();

  GroupState next = state_without(info.state, me->user_id);
  if (!next.members.empty()) {
    // A copy, because `info` refers into `record` and the commit takes its arguments by move.
    std::optional<GroupState> old = info.state;
    auto committed = co_await commit_group_state(groups, std::move(old), std::move(next));
    if (!committed) co_return committed.error();
    co_return Result<void>();
  }

  // The last member: nobody is told, the record alone remembers it.
  auto locked = co_await client.contact_lock.lock();
  auto left = co_await net::run_blocking(client.blocking, [&]() -> Result<store::Contact> {
    // Loaded afresh, since the first load ran without the contact lock and saving that copy could
    // undo a change made in between. Only the flag is set: the stored member list still names the
    // user, which is why the test above looks at `left` as well.
    auto again = group_record(client, conv);
    if (!again) return again.error();
    again->group->left = true;
    if (auto saved = store::save_contact(*client.store, *again); !saved) return saved.error();
    return again;
  });
  if (!left) co_return left.error();
  people::emit_contact(client, *left);
  co_return Result<void>();
}

asio::awaitable<Result<store::Contact>> deny_join(Groups& groups, std::string conv, std::string user) {
  Client& client = groups.client();
  // The contact lock is enough here, because a denial edits the requests kept in the record and
  // not the group's state.
  auto locked = co_await client.contact_lock.lock();
  auto denied = co_await net::run_blocking(client.blocking, [&]() -> Result<store::Contact> {
    auto record = group_record(client, conv);
    if (!record) return record.error();
    // Finding no request of this user is no error; the record is then saved and announced with its
    // requests as they were.
    std::erase_if(record->group->requests, [&](const store::JoinReq& r) { return r.user == user; });
    if (auto saved = store::save_contact(*client.store, *record); !saved) return saved.error();
    return record;
  });
  // Announced only once the save has succeeded, so listeners aren't told of a denial that the
  // store doesn't hold.
  if (denied) people::emit_contact(client, *denied);
  co_return denied;
}

}  // namespace lumbrio::client::groups
