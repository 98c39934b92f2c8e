// The group change rules: limits on the proposed state, then who may make each
// difference from the previous state. The order of the steps decides which text
// wins when several apply, and every device must pick the same one.
#include "proto/group_rules.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/hex.h"
#include "base/text.h"
#include "proto/group_access.h"

namespace lumbrio::proto {
namespace {

// Every refusal text; peers and the front end's dictionary know them as they stand.
namespace refused {
// Decides whether a proposed group state is accepted, by running ordered tables of small check
// functions. The first table looks at the proposal alone. With a previous state, a second table
// checks that the proposal continues the same group, and a third goes through the differences
// collected in a Change, where a step either refuses or appends events. Without a previous state,
// check_new_group takes the place of those two. run_steps stops at the first refusal, so later
// steps can rely on what earlier ones established, such as unique members and a sender who
// belonged to the group.
constexpr std::string_view group_id = "geçersiz grup kimliği";
constexpr std::string_view name = "geçersiz grup adı";
constexpr std::string_view member_count = "geçersiz üye sayısı";
constexpr std::string_view duplicate_member = "aynı üye iki kez";
constexpr std::string_view no_admin = "grupta yönetici yok";
constexpr std::string_view about_length = "açıklama çok uzun";
constexpr std::string_view rules_length = "kurallar çok uzun";
// One text for two cases: too many pins, or a snippet that is too long.
constexpr std::string_view pins = "geçersiz sabitleme";
constexpr std::string_view channel_count = "çok fazla kanal";
// Stands for a repeated, empty or overlong id as well as a blank or overlong name; only the kind
// has its own text.
constexpr std::string_view channel = "geçersiz kanal";
constexpr std::string_view channel_kind = "geçersiz kanal türü";
constexpr std::string_view invite_token = "geçersiz davet";
constexpr std::string_view title_length = "unvan çok uzun";
constexpr std::string_view banned_count = "çok fazla uzaklaştırılan";
constexpr std::string_view version_exhausted = "geçersiz grup sürümü";
constexpr std::string_view not_member_myself = "bu grubun üyesi değilim";
constexpr std::string_view sender_not_admin = "gönderen yönetici değil";
constexpr std::string_view other_group = "farklı grup";
constexpr std::string_view stale_version = "eski veya yinelenen güncelleme";
constexpr std::string_view creator_changed = "grubu kuran değiştirilemez";
constexpr std::string_view sender_not_member = "gönderen grubun üyesi değil";
constexpr std::string_view add_without_right = "yalnızca yetkili yöneticiler üye ekleyebilir";
constexpr std::string_view add_banned = "uzaklaştırılan kişi eklenemez";
constexpr std::string_view add_admin_beyond_rights = "yetkiyle üye eklenemez";
// Given when a newcomer arrives already muted and the sender lacks the mute right.
constexpr std::string_view add_muted = "geçersiz üye";
constexpr std::string_view remove_without_right = "yalnızca yetkili yöneticiler üye çıkarabilir";
constexpr std::string_view remove_creator = "grubu kuran kişi çıkarılamaz";
constexpr std::string_view remove_admin = "yöneticiyi çıkarma yetkin yok";
constexpr std::string_view ban_without_right = "uzaklaştırma yetkin yok";
constexpr std::string_view ban_creator = "grubu kuran uzaklaştırılamaz";
constexpr std::string_view promote_without_right = "yalnızca yetkili yöneticiler yetki verebilir";
constexpr std::string_view change_creator = "grubu kuranın yetkileri değiştirilemez";
constexpr std::string_view change_self = "kendi yetkini değiştiremezsin";
constexpr std::string_view grant_beyond_rights = "sahip olmadığın yetkiyi veremezsin";
constexpr std::string_view mute_without_right = "sessize alma yetkin yok";
constexpr std::string_view mute_admin = "yönetici sessize alınamaz";
constexpr std::string_view rename = "grup adını yalnızca yöneticiler değiştirebilir";
constexpr std::string_view describe = "açıklamayı yalnızca yöneticiler değiştirebilir";
constexpr std::string_view picture = "grup fotoğrafını yalnızca yöneticiler değiştirebilir";
constexpr std::string_view rules = "kuralları yalnızca yetkili yöneticiler değiştirebilir";
constexpr std::string_view settings = "ayarları yalnızca yöneticiler değiştirebilir";
constexpr std::string_view pin = "sabitleme yetkin yok";
constexpr std::string_view channels = "kanalları yalnızca yetkili yöneticiler yönetebilir";
constexpr std::string_view invite = "davet bağlantısını yalnızca yetkili yöneticiler yönetebilir";
}  // namespace refused

// A step passes (empty) or names the refusal that ends the check.
using Verdict = std::optional<std::string_view>;

// The sense is the reverse of a bool: a Verdict that holds a value is a refusal, an empty one lets
// the check go on. The views point at the literals above, so they stay valid after the step
// returns.
Verdict refuse_unless(bool ok, std::string_view text) { return ok ? Verdict{} : Verdict{text}; }

// Arguments are passed as lvalue references so that the steps taking a Change& all work on the
// same object and add to one event list.
template <class Steps, class... Args>
Verdict run_steps(const Steps& steps, Args&... args) {
  for (const auto& step : steps) {
    // A filled Verdict converts to true, so this returns the first refusal and skips the remaining
    // steps.
    if (Verdict verdict = step(args...)) return verdict;
  }
  return {};
}

// --- The proposed state alone ------------------------------------------------

Verdict check_id(const GroupState& s) { return refuse_unless(is_group_id(s.id), refused::group_id); }

Verdict check_name(const GroupState& s) {
  // The limits apply to the trimmed name: 64 letters with spaces around them pass, and a name of
  // nothing but spaces counts 0 and is refused.
  const std::size_t chars = char_count(trim(s.name));
  return refuse_unless(chars >= 1 && chars <= GROUP_NAME_MAX_CHARS, refused::name);
}

Verdict check_member_count(const GroupState& s) {
  return refuse_unless(!s.members.empty() && s.members.size() <= GROUP_MEMBERS_MAX, refused::member_count);
}

// Compares each member with those before it. The count check runs earlier in the table, so at most
// 64 * 63 / 2 = 2016 comparisons are made. Later steps look members up by user id and need that
// lookup to have one possible answer.
Verdict check_unique_members(const GroupState& s) {
  for (auto it = s.members.begin(); it != s.members.end(); ++it) {
    if (find_member(std::span(s.members.begin(), it), it->user) != nullptr) return refused::duplicate_member;
  }
  return {};
}

// Also stops the last admin from leaving without a successor: the proposal would then hold no
// admin and fail here, before any right is looked at.
Verdict check_has_admin(const GroupState& s) {
  return refuse_unless(std::ranges::any_of(s.members, &GroupMember::admin), refused::no_admin);
}

Verdict check_about_length(const GroupState& s) {
  return refuse_unless(!s.about || char_count(*s.about) <= GROUP_ABOUT_MAX_CHARS, refused::about_length);
}

Verdict check_rules_length(const GroupState& s) {
  return refuse_unless(!s.rules || char_count(*s.rules) <= GROUP_RULES_MAX_CHARS, refused::rules_length);
}

Verdict check_pins(const GroupState& s) {
  const bool snippets_fit =
      std::ranges::all_of(s.pins, [](const Pin& p) { return char_count(p.snippet) <= PIN_SNIPPET_MAX_CHARS; });
  return refuse_unless(s.pins.size() <= GROUP_PINS_MAX && snippets_fit, refused::pins);
}

Verdict check_channel_count(const GroupState& s) {
  return refuse_unless(s.channels.size() <= GROUP_CHANNELS_MAX, refused::channel_count);
}

// An absent kind, held as an empty string, is accepted alongside the three named ones.
bool is_channel_kind(std::string_view kind) {
  return kind.empty() || kind == "text" || kind == "voice" || kind == "announce";
}

// Channel by channel, so a bad kind early wins over a bad id later.
Verdict check_channels(const GroupState& s) {
  for (auto it = s.channels.begin(); it != s.channels.end(); ++it) {
    // The search covers only the channels before this one and returns `it` when nothing matches,
    // so the second of two equal ids is the one refused.
    const bool id_taken = std::ranges::find(s.channels.begin(), it, it->id, &Channel::id) != it;
    const bool id_fits = !it->id.empty() && it->id.size() <= CHANNEL_ID_MAX_BYTES;  // bytes, not characters
    // Blankness is tested on the trimmed name but length on the name as sent, so 39 letters with
    // two spaces around them make 41 characters and are refused.
    const bool name_fits = !trim(it->name).empty() && char_count(it->name) <= CHANNEL_NAME_MAX_CHARS;
    if (id_taken || !id_fits || !name_fits) return refused::channel;
    if (!is_channel_kind(it->kind)) return refused::channel_kind;
  }
  return {};
}

Verdict check_invite_token(const GroupState& s) {
  // The size is compared first because the digit test alone would not fix the length. A state
  // without an invite passes.
  const bool ok = !s.invite || (s.invite->token.size() == INVITE_TOKEN_HEX_DIGITS && is_hex_digits(s.invite->token));
  return refuse_unless(ok, refused::invite_token);
}

Verdict check_titles(const GroupState& s) {
  const bool ok = std::ranges::all_of(
      s.members, [](const GroupMember& m) { return !m.title || char_count(*m.title) <= MEMBER_TITLE_MAX_CHARS; });
  return refuse_unless(ok, refused::title_length);
}

Verdict check_banned_count(const GroupState& s) {
  return refuse_unless(s.banned.size() <= GROUP_BANNED_MAX, refused::banned_count);
}

// A state at the top version could never be followed: the next local commit
// would wrap its version around to 0.
Verdict check_version_has_successor(const GroupState& s) {
  return refuse_unless(s.version < std::numeric_limits<std::uint64_t>::max(), refused::version_exhausted);
}

// A proposal with both a blank name and a repeated member is refused for its name, since
// check_name comes first. Moving an entry changes the refusal text, and check_unique_members
// relies on the count limit before it.
constexpr auto PROPOSED_STATE_STEPS = std::to_array<Verdict (*)(const GroupState&)>({
    check_id,
    check_name,
    check_member_count,
    check_unique_members,
    check_has_admin,
    check_about_length,
    check_rules_length,
    check_pins,
    check_channel_count,
    check_channels,
    check_invite_token,
    check_titles,
    check_banned_count,
    check_version_has_successor,
});

// --- No previous state: a new group, or one this device joins ---------------

Result<std::vector<GroupChange>> check_new_group(const GroupState& s, std::string_view sender,
                                                 std::string_view own_id) {
  // With nothing to compare against, a state that leaves this device out is refused. With a
  // previous state the same proposal can pass, as when this device is removed from the group.
  if (find_member(s.members, own_id) == nullptr) return fail(std::string(refused::not_member_myself));
  // Only the admin flag counts here; being "created_by" does not.
  if (!is_admin(s.members, sender)) return fail(std::string(refused::sender_not_admin));
  // Created needs both conditions: version 1 sent by someone other than the creator, or version 3
  // sent by the creator, is reported as Joined.
  if (s.version == 1 && s.created_by == sender) return std::vector<GroupChange>{group_change::Created{}};
  return std::vector<GroupChange>{group_change::Joined{}};
}

// --- With a previous state: whether this may follow it at all ---------------

Verdict check_same_group(const GroupState& before, const GroupState& after, std::string_view) {
  return refuse_unless(after.id == before.id, refused::other_group);
}

// Versions may skip but not repeat: after 5, 8 is accepted, while 5 and 4 are refused. This is
// what keeps an update from being applied twice.
Verdict check_newer_version(const GroupState& before, const GroupState& after, std::string_view) {
  return refuse_unless(after.version > before.version, refused::stale_version);
}

// The creator has exemptions in the steps below, so the field must stay fixed; otherwise a sender
// could name themselves creator and use those exemptions in the next update.
Verdict check_same_creator(const GroupState& before, const GroupState& after, std::string_view) {
  return refuse_unless(after.created_by == before.created_by, refused::creator_changed);
}

// The sender need not stay a member: that is how one leaves.
Verdict check_sender_was_member(const GroupState& before, const GroupState&, std::string_view sender) {
  return refuse_unless(find_member(before.members, sender) != nullptr, refused::sender_not_member);
}

// These run before a Change is built. The same-group check comes first because versions and
// members of two different groups have no meaning beside each other.
constexpr auto IDENTITY_STEPS = std::to_array<Verdict (*)(const GroupState&, const GroupState&, std::string_view)>(
    {check_same_group, check_newer_version, check_same_creator, check_sender_was_member});

// --- With a previous state: who may make each difference ---------------------

struct Change {
  // Splits the membership difference in three. With A, B and C before, B and D after, and A as the
  // sender, `added` is D, `removed_others` is C and `sender_left` is true. Members present in both
  // states are left to review_kept_members.
  Change(const GroupState& before, const GroupState& after, std::string_view sender)
      : before(before), after(after), sender(sender), by_creator(sender == before.created_by) {
    for (const GroupMember& m : after.members) {
      if (find_member(before.members, m.user) == nullptr) added.push_back(m.user);
    }
    for (const GroupMember& m : before.members) {
      // Still a member, so neither removed nor gone.
      if (find_member(after.members, m.user) != nullptr) continue;
      // The sender's own departure is kept apart because it needs no right, while every entry in
      // `removed_others` does.
      if (m.user == sender) {
        sender_left = true;
      } else {
        removed_others.push_back(m.user);
      }
    }
  }

  // Every right is judged on the state the change replaces.
  bool may(AdminRight right) const { return has_admin_right(before, sender, right); }

  // Whether the rights `user` gets in the new state are all held by the sender now.
  bool grants_within_own(std::string_view user) const {
    // The two sides come from different states on purpose: what the user would hold afterwards
    // against what the sender holds beforehand. Reading the sender from the new state would let an
    // update raise its own limit.
    return rights_subset(member_rights(after, user), member_rights(before, sender));
  }

  // Both states are held by reference and the sender as a view, so they must outlive the Change;
  // check_group_update keeps it as a local variable.
  const GroupState& before;
  const GroupState& after;
  std::string_view sender;
  bool by_creator;
  std::vector<std::string> added;           // proposed order
  std::vector<std::string> removed_others;  // previous order, without the sender
  bool sender_left = false;
  // Grows as steps pass. If a later step refuses, the events gathered so far are dropped with the
  // Change.
  std::vector<GroupChange> events;
};

Verdict review_added(Change& c) {
  if (c.added.empty()) return {};
  // Either right is enough to add plain members; the loop below asks for more when a newcomer
  // arrives as admin or muted.
  if (!c.may(AdminRight::members) && !c.may(AdminRight::invite)) return refused::add_without_right;
  // Looks at the proposed ban list, so unbanning and adding someone in one update passes this
  // step. The unban is then judged by review_bans, which requires the members right.
  const bool adds_banned =
      std::ranges::any_of(c.added, [&](const std::string& u) { return list_contains(c.after.banned, u); });
  if (adds_banned) return refused::add_banned;
  for (const std::string& user : c.added) {
    // The lookup cannot come back null, because `added` was filled from these same members.
    const GroupMember& member = *find_member(c.after.members, user);
    // A newcomer who is already an admin counts as a promotion, so the sender needs the promote
    // right and must hold each right handed out.
    if (member.admin && !(c.may(AdminRight::promote) && c.grants_within_own(user))) {
      return refused::add_admin_beyond_rights;
    }
    if (member.muted_until != 0 && !c.may(AdminRight::mute)) return refused::add_muted;
  }
  c.events.emplace_back(group_change::Added{c.added});
  return {};
}

Verdict review_removed(Change& c) {
  if (c.removed_others.empty()) return {};
  if (!c.may(AdminRight::members)) return refused::remove_without_right;
  // Only others are listed here, so the creator can still leave on their own.
  if (list_contains(c.removed_others, c.before.created_by)) return refused::remove_creator;
  const bool removes_admin =
      std::ranges::any_of(c.removed_others, [&](const std::string& u) { return is_admin(c.before.members, u); });
  // Uses the admin flag from the previous state. An admin with the members right alone can remove
  // plain members but not fellow admins; the creator is excused from the extra promote right, not
  // from the members right above.
  if (removes_admin && !c.by_creator && !c.may(AdminRight::promote)) return refused::remove_admin;
  c.events.emplace_back(group_change::Removed{c.removed_others});
  return {};
}

// Leaving needs no right.
Verdict review_left(Change& c) {
  if (c.sender_left) c.events.emplace_back(group_change::Left{});
  return {};
}

// The ids of `from` that `other` lacks, in the order of `from`.
std::vector<std::string> missing_from(const std::vector<std::string>& from, const std::vector<std::string>& other) {
  std::vector<std::string> out;
  std::ranges::copy_if(from, std::back_inserter(out), [&](const std::string& id) { return !list_contains(other, id); });
  return out;
}

Verdict review_bans(Change& c) {
  // Set differences in both directions, so a ban list that is merely reordered yields two empty
  // lists and needs no right. With a and b before and b and c after, c is banned and a is
  // unbanned.
  std::vector<std::string> banned = missing_from(c.after.banned, c.before.banned);
  std::vector<std::string> unbanned = missing_from(c.before.banned, c.after.banned);
  if (banned.empty() && unbanned.empty()) return {};
  if (!c.may(AdminRight::members)) return refused::ban_without_right;
  if (list_contains(banned, c.before.created_by)) return refused::ban_creator;
  // The list is moved into the event, so the creator test above has to come first.
  if (!banned.empty()) c.events.emplace_back(group_change::Banned{std::move(banned)});
  if (!unbanned.empty()) c.events.emplace_back(group_change::Unbanned{std::move(unbanned)});
  return {};
}

// The last admin may hand the group over when leaving, whatever rights the
// successor gets.
bool is_handover(const Change& c, const GroupMember& was, const GroupMember& now) {
  // Covers just a plain member becoming admin in the very update in which the sender leaves; other
  // changes take the normal path.
  if (was.admin || !now.admin || !c.sender_left) return false;
  // Any other previous admin rules the exception out, since that person can carry the group on.
  // With A as sole admin, A may leave and make B admin in one update, which satisfies
  // check_has_admin.
  return std::ranges::none_of(c.before.members, [&](const GroupMember& m) { return m.admin && m.user != c.sender; });
}

Verdict review_standing(Change& c, const GroupMember& was, const GroupMember& now) {
  // A title is part of the standing, so changing one needs the promote right too, even when
  // nothing else differs.
  if (was.admin == now.admin && was.rights == now.rights && was.title == now.title) return {};
  if (!is_handover(c, was, now)) {
    if (!c.may(AdminRight::promote)) return refused::promote_without_right;
    // Tested before the self check, and both are waived for the creator, who may alter their own
    // title or rights.
    if (now.user == c.before.created_by && !c.by_creator) return refused::change_creator;
    if (now.user == c.sender && !c.by_creator) return refused::change_self;
    // Skipped for a demotion, where nothing is granted. An admin holding promote and pin, for
    // example, cannot give someone mute.
    if (now.admin && !c.by_creator && !c.grants_within_own(now.user)) return refused::grant_beyond_rights;
  }
  // Exactly one event per member: a change of the admin flag is reported as such even if rights or
  // title changed with it.
  if (was.admin == now.admin) {
    c.events.emplace_back(group_change::Rights{now.user});
  } else if (now.admin) {
    c.events.emplace_back(group_change::Promoted{now.user});
  } else {
    c.events.emplace_back(group_change::Demoted{now.user});
  }
  return {};
}

// Judged against the previous admin flag, so demoting and muting at once fails.
Verdict review_mute(Change& c, const GroupMember& was, const GroupMember& now) {
  if (was.muted_until == now.muted_until) return {};
  if (!c.may(AdminRight::mute)) return refused::mute_without_right;
  if (was.admin && !c.by_creator) return refused::mute_admin;
  // A later end counts as muting and an earlier one as unmuting: 100 to 200 gives Muted, while 200
  // to 100 or to 0 gives Unmuted.
  if (now.muted_until > was.muted_until) {
    c.events.emplace_back(group_change::Muted{now.user, now.muted_until});
  } else {
    c.events.emplace_back(group_change::Unmuted{now.user});
  }
  return {};
}

Verdict review_kept_members(Change& c) {
  // Follows the proposed order, so the first offending member there decides the refusal. Standing
  // is judged before muting, and a member with both changes yields two events in that order.
  for (const GroupMember& now : c.after.members) {
    const GroupMember* was = find_member(c.before.members, now.user);
    if (was == nullptr) continue;  // added, reviewed above
    if (Verdict v = review_standing(c, *was, now)) return v;
    if (Verdict v = review_mute(c, *was, now)) return v;
  }
  return {};
}

// A watched difference: refused without the right, else reported as `event`.
Verdict report_if(Change& c, bool changed, bool allowed, std::string_view refusal, GroupChange event) {
  if (!changed) return {};
  if (!allowed) return refusal;
  // The event is built by the caller before it is known whether anything changed, and is kept only
  // when the change is real and allowed.
  c.events.push_back(std::move(event));
  return {};
}

// Without "only_admins_edit" any member may change name, description and picture.
bool may_edit_profile(const Change& c) { return c.may(AdminRight::info) || !c.before.only_admins_edit; }

// White space around the name alone is no change; the event keeps the name as sent.
Verdict review_name(Change& c) {
  // Going from "Team" to "Team " passes without a right and without an event.
  return report_if(c, trim(c.before.name) != trim(c.after.name), may_edit_profile(c), refused::rename,
                   group_change::Renamed{c.after.name});
}

Verdict review_about(Change& c) {
  return report_if(c, c.before.about != c.after.about, may_edit_profile(c), refused::describe, group_change::About{});
}

// Every field of the picture counts: comparing the digest alone would let a
// member without the right swap the key, blob or thumbnail unnoticed.
Verdict review_avatar(Change& c) {
  return report_if(c, c.before.avatar != c.after.avatar, may_edit_profile(c), refused::picture, group_change::Avatar{});
}

Verdict review_rules(Change& c) {
  // Pinning or unpinning the rules counts as changing them. The open profile editing of
  // may_edit_profile does not extend to this step.
  const bool changed = c.before.rules != c.after.rules || c.before.rules_pinned != c.after.rules_pinned;
  return report_if(c, changed, c.may(AdminRight::info), refused::rules, group_change::Rules{});
}

// Needs the info right itself. Because may_edit_profile reads the previous flag, a member without
// that right cannot switch off "only_admins_edit" and rename the group in the same update.
Verdict review_settings(Change& c) {
  const bool changed =
      c.before.only_admins_send != c.after.only_admins_send || c.before.only_admins_edit != c.after.only_admins_edit;
  return report_if(c, changed, c.may(AdminRight::info), refused::settings, group_change::Settings{});
}

// A pin with an id not seen before is reported; otherwise pins were removed,
// reordered or edited.
Verdict review_pins(Change& c) {
  const auto is_new = [&](const Pin& p) {
    return std::ranges::find(c.before.pins, p.id, &Pin::id) == c.before.pins.end();
  };
  // Only the first new pin in proposed order is reported: if two are added at once, the event
  // carries the snippet of the first.
  const auto fresh = std::ranges::find_if(c.after.pins, is_new);
  // A provisional choice: report_if discards it when the pins are equal, so an untouched list does
  // not produce Unpinned.
  GroupChange event = group_change::Unpinned{};
  if (fresh != c.after.pins.end()) event = group_change::Pinned{fresh->snippet};
  return report_if(c, !pins_equal(c.before.pins, c.after.pins), c.may(AdminRight::pin), refused::pin, std::move(event));
}

// Order counts.
Verdict review_channels(Change& c) {
  return report_if(c, !channels_equal(c.before.channels, c.after.channels), c.may(AdminRight::channels),
                   refused::channels, group_change::Channels{});
}

Verdict review_invite(Change& c) {
  // The token and the public flag share one right and one event.
  const bool changed = c.before.invite != c.after.invite || c.before.public_ != c.after.public_;
  return report_if(c, changed, c.may(AdminRight::invite), refused::invite, group_change::Invite{});
}

// Also fixes the order of the events, for example Left before the Promoted of a handover.
// review_kept_members skips newcomers on the assumption that review_added has judged them.
constexpr auto CHANGE_STEPS = std::to_array<Verdict (*)(Change&)>({
    review_added,
    review_removed,
    review_left,
    review_bans,
    review_kept_members,
    review_name,
    review_about,
    review_avatar,
    review_rules,
    review_settings,
    review_pins,
    review_channels,
    review_invite,
});

}  // namespace

Result<std::vector<GroupChange>> check_group_update(const GroupState* previous, const GroupState& proposed,
                                                    std::string_view sender, std::string_view own_id) {
  // Runs first and in both cases, so everything below works on a proposal within the limits.
  if (Verdict v = run_steps(PROPOSED_STATE_STEPS, proposed)) return fail(std::string(*v));
  if (previous == nullptr) return check_new_group(proposed, sender, own_id);
  if (Verdict v = run_steps(IDENTITY_STEPS, *previous, proposed, sender)) return fail(std::string(*v));
  // Built only after the identity steps, which ensure that the sender is in the previous state
  // whose rights are consulted.
  Change change(*previous, proposed, sender);
  if (Verdict v = run_steps(CHANGE_STEPS, change)) return fail(std::string(*v));
  // A member of a local is not moved by a plain return, hence the explicit move. The list can be
  // empty, for instance when nothing but the version rose.
  return std::move(change.events);
}

}  // namespace lumbrio::proto
