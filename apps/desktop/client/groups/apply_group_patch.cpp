/*
 * Turns a patch of group changes into the group's next state and hands it over for commit.
 * apply_group_patch does the waiting and reading: under the group lock it loads the current state,
 * the user's identity and, for a pin, the message. patched_state then works on a copy with those
 * inputs and touches no store. An error at any of these steps returns before the commit, so a
 * patch is never handed over half applied.
 */
#include "apps/desktop/client/groups/apply_group_patch.h"

#include "apps/desktop/client/groups/commit_group_state.h"
#include "apps/desktop/client/groups/group_ids.h"
#include "apps/desktop/client/groups/texts.h"
#include "apps/desktop/client/messaging/membership.h"
#include "apps/desktop/client/messaging/preview_text.h"
#include "apps/desktop/client/session/client.h"
#include "apps/desktop/client/session/texts.h"
#include "apps/desktop/net/blocking.h"
#include "apps/desktop/store/messages.h"
#include "base/text.h"
#include "base/ui_text.h"
#include "proto/group_access.h"
#include "proto/group_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace lumbrio::client::groups {
namespace {

namespace asio = boost::asio;
using proto::GroupMember;
using proto::GroupState;

// Trimming comes first so that leading blanks do not use up the limit. The cut text is not trimmed
// again and may end in a blank.
std::string trimmed(std::string_view text, std::size_t max_chars) { return std::string(cut_chars(trim(text), max_chars)); }

// The trimmed, cut text; none when that is empty.
std::optional<std::string> trimmed_or_none(std::string_view text, std::size_t max_chars) {
  std::string out = trimmed(text, max_chars);
  if (out.empty()) return std::nullopt;
  return out;
}

// The pointer leads into the members vector, so it must not be kept across adding or removing
// members.
GroupMember* member_of(GroupState& state, std::string_view user) {
  auto it = std::find_if(state.members.begin(), state.members.end(), [&](const auto& m) { return m.user == user; });
  return it == state.members.end() ? nullptr : &*it;
}

void remove_members(GroupState& state, const std::vector<std::string>& users) {
  std::erase_if(state.members, [&](const GroupMember& m) {
    return std::find(users.begin(), users.end(), m.user) != users.end();
  });
}

void add_members(GroupState& state, const std::vector<std::string>& users) {
  for (const auto& entry : users) {
    const std::string user(trim(entry));
    // Unusable entries are skipped without an error. The lookup sees members added earlier in this
    // loop, so a user listed twice is added once.
    if (user.empty() || proto::is_group_id(user) || member_of(state, user)) continue;
    GroupMember added;
    added.user = user;
    state.members.push_back(std::move(added));
  }
}

bool all_rights(const proto::AdminRights& r) {
  return r.members && r.delete_ && r.pin && r.info && r.mute && r.channels && r.invite && r.promote;
}

void set_rights(GroupState& state, const proto::MemberRights& change) {
  GroupMember* m = member_of(state, change.user);
  // Naming someone who is not a member changes nothing and is not an error.
  if (!m) return;
  m->admin = change.rights.has_value();
  m->rights.reset();
  // A full set is stored as no rights at all, the form that stands for an unrestricted admin.
  if (change.rights && !all_rights(*change.rights)) m->rights = change.rights;
  // The old title goes in any case, so a change of rights that carries no title also removes it.
  m->title.reset();
  if (change.title && m->admin) m->title = trimmed_or_none(*change.title, proto::MEMBER_TITLE_MAX_CHARS);
  // An admin does not stay muted: gaining rights ends a running mute.
  if (m->admin) m->muted_until = 0;
}

Result<void> pin_message(GroupState& state, const std::string& id, const PatchInputs& in) {
  const auto& m = in.pinned;
  // The message was loaded by id alone, so it still has to be shown to belong to this group.
  if (!m || m->id != id || m->conv != state.id || m->deleted) return fail(texts::MESSAGE_NOT_FOUND);
  const std::string snippet = m->kind == "text" ? m->body : messaging::media_preview_text(*m, in.english);
  // Pinning again moves the message to the end with a new snippet instead of listing it twice. The
  // end is the newest place, and pins over the limit are dropped from the front.
  std::erase_if(state.pins, [&](const proto::Pin& p) { return p.id == id; });
  state.pins.push_back(proto::Pin{
      .id = id, .ch = m->ch, .snippet = std::string(cut_chars(snippet, PIN_SNIPPET_CHARS)), .by = in.own_id, .ts = in.now});
  while (state.pins.size() > proto::GROUP_PINS_MAX) state.pins.erase(state.pins.begin());
  return {};
}

bool known_channel_kind(std::string_view kind) {
  constexpr std::array<std::string_view, 4> kinds{"", "text", "voice", "announce"};
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

std::vector<proto::Channel> cleaned_channels(const std::vector<proto::Channel>& given, Random& random) {
  std::vector<proto::Channel> out;
  // The limit applies before the checks below, so a refused channel uses up a place and later ones
  // do not move up.
  const std::size_t considered = std::min(given.size(), proto::GROUP_CHANNELS_MAX);
  for (std::size_t i = 0; i < considered; ++i) {
    proto::Channel c = given[i];
    c.name = trimmed(c.name, proto::CHANNEL_NAME_MAX_CHARS);
    // Only a channel without an id is new; the others keep theirs, so a rename does not change the
    // id.
    if (c.id.empty()) c.id = new_channel_id(random);
    if (!c.name.empty() && known_channel_kind(c.kind)) out.push_back(std::move(c));
  }
  return out;
}

void change_invite(GroupState& state, std::string_view action, Random& random) {
  if (action == "reset") {
    // A reset replaces the token but keeps the approval setting; without an earlier invite,
    // approval starts switched on.
    const bool approval = state.invite ? state.invite->approval : true;
    state.invite = proto::Invite{new_invite_token(random), approval};
  } else if (action == "create") {
    // An existing invite is left alone, so asking to create one twice does not replace its token.
    // An action other than these three changes nothing.
    if (!state.invite) state.invite = proto::Invite{new_invite_token(random), true};
  } else if (action == "remove") {
    state.invite.reset();
  }
}

}  // namespace

Result<void> check_member_count(std::size_t members) {
  if (members > proto::GROUP_MEMBERS_MAX)
    return fail(fmt::format(fmt::runtime(texts::TOO_MANY_MEMBERS), proto::GROUP_MEMBERS_MAX));
  return {};
}

Result<GroupState> patched_state(const GroupState& old, const proto::GroupPatch& patch, const PatchInputs& in) {
  // The steps below run in a fixed order that settles conflicts within one patch. A user both
  // added and banned ends up outside the group, and one both banned and unbanned loses membership
  // but is not on the ban list.
  GroupState next = old;
  if (patch.name) next.name = trimmed(*patch.name, proto::GROUP_NAME_MAX_CHARS);
  if (patch.about) next.about = trimmed_or_none(*patch.about, proto::GROUP_ABOUT_MAX_CHARS);
  if (patch.remove_avatar) next.avatar.reset();
  // Removal runs before adding, so a user named in both stays a member, but as a fresh entry
  // without admin flag, rights or title.
  remove_members(next, patch.remove);
  add_members(next, patch.add);
  // This follows the adding, so one patch can add a user and make them an admin.
  if (patch.admin)
    if (GroupMember* m = member_of(next, patch.admin->user)) m->admin = patch.admin->admin;
  if (patch.only_admins_send) next.only_admins_send = *patch.only_admins_send;
  if (patch.only_admins_edit) next.only_admins_edit = *patch.only_admins_edit;
  if (patch.rules) {
    next.rules = trimmed_or_none(*patch.rules, proto::GROUP_RULES_MAX_CHARS);
    if (!next.rules) next.rules_pinned = false;
  }
  // Read after the rules were changed, so rules can be set and pinned together, but a group
  // without rules never ends up with pinned ones.
  if (patch.rules_pinned) next.rules_pinned = *patch.rules_pinned && next.rules.has_value();
  if (patch.pin)
    if (auto pinned = pin_message(next, *patch.pin, in); !pinned) return pinned.error();
  if (patch.unpin) std::erase_if(next.pins, [&](const proto::Pin& p) { return p.id == *patch.unpin; });
  if (patch.channels) next.channels = cleaned_channels(*patch.channels, *in.random);
  if (patch.invite) change_invite(next, *patch.invite, *in.random);
  // Coming after the invite change, this also reaches an invite made by the same patch; without an
  // invite it has no effect.
  if (patch.approval && next.invite) next.invite->approval = *patch.approval;
  if (patch.public_) next.public_ = *patch.public_;
  if (patch.mute)
    if (GroupMember* m = member_of(next, patch.mute->user)) m->muted_until = std::max<std::int64_t>(patch.mute->until, 0);
  if (patch.rights) set_rights(next, *patch.rights);
  for (const auto& user : patch.ban) {
    remove_members(next, {user});
    if (std::find(next.banned.begin(), next.banned.end(), user) == next.banned.end()) next.banned.push_back(user);
  }
  std::erase_if(next.banned, [&](const std::string& user) {
    return std::find(patch.unban.begin(), patch.unban.end(), user) != patch.unban.end();
  });
  // Counted only at the end, so a full group can swap one member for another in a single patch.
  if (auto counted = check_member_count(next.members.size()); !counted) return counted.error();
  return next;
}

asio::awaitable<Result<store::Contact>> apply_group_patch(Groups& groups, std::string conv, proto::GroupPatch patch) {
  Client& client = groups.client();
  // Held until this coroutine ends, the commit included, so another holder of the lock cannot
  // build on the state being replaced.
  auto held = co_await groups.group_lock.lock();
  auto old = co_await net::run_blocking(client.blocking, [&] { return messaging::load_group_as_member(client, conv); });
  if (!old) co_return old.error();
  const auto me = current_me(client);
  if (!me) co_return fail(NOT_REGISTERED_TEXT);
  PatchInputs inputs{.own_id = me->user_id, .now = now_ms(client), .english = ENGLISH_UI.load(), .random = &client.random};
  if (patch.pin) {
    // A message that is not in the store is no error here; it arrives as none and pin_message
    // refuses it.
    auto pinned = co_await net::run_blocking(client.blocking, [&] { return store::load_message(*client.store, *patch.pin); });
    if (!pinned) co_return pinned.error();
    inputs.pinned = std::move(*pinned);
  }
  auto next = patched_state(*old, patch, inputs);
  if (!next) co_return next.error();
  // The old state may be moved away only now, since patched_state read from it above.
  std::optional<GroupState> from = std::move(*old);
  co_return co_await commit_group_state(groups, std::move(from), std::move(*next));
}

}  // namespace lumbrio::client::groups
