/*
 * Tests check_group_update, which decides whether a proposed group state may replace the previous
 * one and lists the resulting events. The tables build on base(), edit the state through small
 * lambdas, and compare the outcome as text: either the refusal message or the events in order. One
 * table checks the limits of a state alone, one checks changes against a previous state, and one
 * checks groups not known before. The order of the rules is under test too, since several rows
 * break two rules at once and expect one particular message.
 */
#include "proto/group_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "proto/group_access.h"

namespace lumbrio::proto::group_rules_test {
namespace {

constexpr std::string_view CREATOR = "u_creator";
constexpr std::string_view ADMIN = "u_admin";    // members, pin, mute, promote
constexpr std::string_view HELPER = "u_helper";  // pin, invite
constexpr std::string_view MEMBER = "u_member";
// Left out of base(), for rows that need a sender or an own id that is not a member.
constexpr std::string_view STRANGER = "u_stranger";

// Takes pointers to the flags to set and leaves the rest false. The result is always a rights
// object, so rights_of({}) would mean no rights, unlike an absent object, which gives an admin all
// of them.
AdminRights rights_of(std::initializer_list<bool AdminRights::*> flags) {
  AdminRights r;
  for (auto flag : flags) r.*flag = true;
  return r;
}

// With admin true and no rights given, the member is an admin holding every right. That is why
// adding or promoting this way fails the subset rule for a sender who lacks some right.
GroupMember member(std::string_view user, bool admin = false, std::optional<AdminRights> rights = {}) {
  return GroupMember{std::string(user), admin, rights, {}, 0};
}

// The initialisers are positional and must follow the field order of FileRef. The picture rows
// change a single field, such as the key or the thumbnail, to show that the whole reference is
// compared and not just its digest.
FileRef picture() {
  return FileRef{"b0123456789abcdef0123456789abcde",
                 "a2V5",
                 "bm9uY2U=",
                 std::string(64, 'a'),
                 1200,
                 "p.jpg",
                 "image/jpeg",
                 "dGh1bWI=",
                 96,
                 96,
                 false,
                 {},
                 {},
                 false};
}

Pin pin(std::string id, std::string snippet) { return Pin{std::move(id), {}, std::move(snippet), "u_admin", 1000}; }

// Viewers and posters are absent and the kind is empty, which counts as a valid kind.
Channel channel(std::string id, std::string name = "genel") {
  return Channel{std::move(id), std::move(name), "", {}, {}, false};
}

// The creator, an admin with some rights, a helper admin with others, and a plain member.
GroupState base() {
  // Some rows swap members[1] with members[3], that is ADMIN with MEMBER, so the order here
  // matters. only_admins_edit is on, so a plain member can't rename the group unless a row turns
  // it off first. Version 7 leaves room below it for the row with an older version. The id mixes
  // upper and lower case digits, and both are accepted.
  GroupState s;
  s.id = "g_0123456789abcdef0123456789ABCDEF";
  s.name = "Kitap Kulübü";
  s.about = "Her ay bir kitap";
  s.avatar = picture();
  s.members = {
      member(CREATOR, true),
      member(ADMIN, true,
             rights_of({&AdminRights::members, &AdminRights::pin, &AdminRights::mute, &AdminRights::promote})),
      member(HELPER, true, rights_of({&AdminRights::pin, &AdminRights::invite})),
      member(MEMBER),
  };
  s.only_admins_edit = true;
  s.version = 7;
  s.created_by = std::string(CREATOR);
  s.rules = "Nazik olun";
  s.pins = {pin("m1", "ilk"), pin("m2", "ikinci")};
  s.channels = {channel("c1", "duyuru"), channel("c2", "sohbet")};
  s.invite = Invite{"00112233445566778899aabbccddeeff", false};
  return s;
}

// Returns a reference into the vector, so it must not be kept across a push_back or drop, which
// may move the entries. A misspelt or already dropped user throws, so a broken row can't pass
// unnoticed.
GroupMember& entry(GroupState& s, std::string_view user) {
  for (auto& m : s.members) {
    if (m.user == user) return m;
  }
  throw std::logic_error("no such member in fixture");
}

// Removes all entries with this id, and does nothing if there are none.
void drop(GroupState& s, std::string_view user) {
  std::erase_if(s.members, [&](const GroupMember& m) { return m.user == user; });
}

// Joins several lambdas into one object to hand to std::visit. The using line brings each base's
// call operator into one overload set, and without it the call would be ambiguous.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

std::string join(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) out += (out.empty() ? "" : ",") + id;
  return out;
}

std::string show(const GroupChange& change) {
  namespace gc = group_change;
  // A variant alternative without a matching lambda here is a compile error, so a new kind of
  // event has to be added to this list. What is not printed is not compared: renames show the new
  // name and mutes the time, but settings, rules and channels show nothing beyond having happened.
  return std::visit(Overloaded{
                        [](const gc::Created&) { return std::string("created"); },
                        [](const gc::Joined&) { return std::string("joined"); },
                        [](const gc::Renamed& e) { return "renamed '" + e.name + "'"; },
                        [](const gc::About&) { return std::string("about"); },
                        [](const gc::Avatar&) { return std::string("avatar"); },
                        [](const gc::Added& e) { return "added " + join(e.users); },
                        [](const gc::Removed& e) { return "removed " + join(e.users); },
                        [](const gc::Left&) { return std::string("left"); },
                        [](const gc::Promoted& e) { return "promoted " + e.user; },
                        [](const gc::Demoted& e) { return "demoted " + e.user; },
                        [](const gc::Settings&) { return std::string("settings"); },
                        [](const gc::Rights& e) { return "rights " + e.user; },
                        [](const gc::Muted& e) { return "muted " + e.user + " " + std::to_string(e.muted_until); },
                        [](const gc::Unmuted& e) { return "unmuted " + e.user; },
                        [](const gc::Banned& e) { return "banned " + join(e.users); },
                        [](const gc::Unbanned& e) { return "unbanned " + join(e.users); },
                        [](const gc::Rules&) { return std::string("rules"); },
                        [](const gc::Pinned& e) { return "pinned '" + e.snippet + "'"; },
                        [](const gc::Unpinned&) { return std::string("unpinned"); },
                        [](const gc::Channels&) { return std::string("channels"); },
                        [](const gc::Invite&) { return std::string("invite"); },
                    },
                    change);
}

// The refusal text as it stands, or the events as "[a; b]".
std::string outcome(const Result<std::vector<GroupChange>>& result) {
  // The brackets keep the two results apart: "[]" means accepted with no event to report, while a
  // refusal is the bare message.
  if (!result) return result.error().text();
  std::string out;
  for (const auto& change : *result) out += (out.empty() ? "" : "; ") + show(change);
  return "[" + out + "]";
}

// Repeats whole units, not bytes, so it can build text whose letter count and byte count differ.
// repeat("ş", 8) has 8 letters but 16 bytes in UTF-8.
std::string repeat(std::string_view unit, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += unit;
  return out;
}

// --- The proposed state alone -------------------------------------------------

struct StateCase {
  const char* what;
  std::function<void(GroupState&)> edit;
  std::string expect;  // "" when accepted
};

TEST(GroupRules, ChecksEveryLimitOfTheProposedState) {
  // Limits are tested in pairs, the largest value that passes and the next one that fails. Most
  // lengths count letters, not bytes: 300 emoji pass as a snippet although they take 1200 bytes.
  // Channel ids are the exception, limited to 16 bytes. The group name is trimmed before counting,
  // Unicode spaces included, but the description and channel names are not, so one trailing space
  // puts them over. Filler members are named after the current size, u_4 onwards, to avoid the
  // duplicate rule.
  const StateCase cases[] = {
      {"fixture itself is valid", [](GroupState&) {}, ""},
      {"group id with lowercase g_ and upper hex", [](GroupState& s) { s.id = "g_" + std::string(32, 'F'); }, ""},
      {"group id one hex digit short", [](GroupState& s) { s.id.pop_back(); }, "geçersiz grup kimliği"},
      {"group id with a non-hex letter", [](GroupState& s) { s.id.back() = 'g'; }, "geçersiz grup kimliği"},
      {"name of 64 letters inside spaces", [](GroupState& s) { s.name = "  " + repeat("ş", 64) + "\u00A0"; }, ""},
      {"name of 65 letters", [](GroupState& s) { s.name = repeat("ş", 65); }, "geçersiz grup adı"},
      {"name of white space only", [](GroupState& s) { s.name = " \u3000\t"; }, "geçersiz grup adı"},
      {"64 members",
       [](GroupState& s) {
         while (s.members.size() < 64) s.members.push_back(member("u_" + std::to_string(s.members.size())));
       },
       ""},
      {"65 members",
       [](GroupState& s) {
         while (s.members.size() < 65) s.members.push_back(member("u_" + std::to_string(s.members.size())));
       },
       "geçersiz üye sayısı"},
      {"no members", [](GroupState& s) { s.members.clear(); }, "geçersiz üye sayısı"},
      {"same user twice", [](GroupState& s) { s.members.push_back(member(MEMBER)); }, "aynı üye iki kez"},
      {"no admin at all",
       [](GroupState& s) {
         // Clears just the flags and leaves the rights objects in place, so rights without the
         // flag don't count as having an admin.
         for (auto& m : s.members) m.admin = false;
       },
       "grupta yönetici yok"},
      {"about of 280 letters", [](GroupState& s) { s.about = repeat("ğ", 280); }, ""},
      {"about of 281 letters", [](GroupState& s) { s.about = repeat("ğ", 281); }, "açıklama çok uzun"},
      {"about counted untrimmed", [](GroupState& s) { s.about = repeat("ğ", 280) + " "; }, "açıklama çok uzun"},
      {"rules of 4000 letters", [](GroupState& s) { s.rules = repeat("ı", 4000); }, ""},
      {"rules of 4001 letters", [](GroupState& s) { s.rules = repeat("ı", 4001); }, "kurallar çok uzun"},
      {"20 pins", [](GroupState& s) { s.pins.resize(20, pin("m", "x")); }, ""},
      {"21 pins", [](GroupState& s) { s.pins.resize(21, pin("m", "x")); }, "geçersiz sabitleme"},
      {"snippet of 300 letters", [](GroupState& s) { s.pins[1].snippet = repeat("😀", 300); }, ""},
      {"snippet of 301 letters", [](GroupState& s) { s.pins[1].snippet = repeat("😀", 301); }, "geçersiz sabitleme"},
      {"24 channels",
       [](GroupState& s) {
         // Starts from the two channels of the fixture and adds k0 to k21. The ids must differ, or
         // the repeated id rule would answer before the limit is tested.
         for (int i = 0; s.channels.size() < 24; ++i) s.channels.push_back(channel("k" + std::to_string(i)));
       },
       ""},
      {"25 channels",
       [](GroupState& s) {
         for (int i = 0; s.channels.size() < 25; ++i) s.channels.push_back(channel("k" + std::to_string(i)));
       },
       "çok fazla kanal"},
      {"channel id of 16 bytes in 8 letters", [](GroupState& s) { s.channels[0].id = repeat("ş", 8); }, ""},
      {"channel id of 18 bytes in 9 letters", [](GroupState& s) { s.channels[0].id = repeat("ş", 9); },
       "geçersiz kanal"},
      {"empty channel id", [](GroupState& s) { s.channels[1].id = ""; }, "geçersiz kanal"},
      {"repeated channel id", [](GroupState& s) { s.channels[1].id = "c1"; }, "geçersiz kanal"},
      {"channel name of 40 letters", [](GroupState& s) { s.channels[0].name = repeat("ü", 40); }, ""},
      {"channel name of 40 letters and a space", [](GroupState& s) { s.channels[0].name = repeat("ü", 40) + " "; },
       "geçersiz kanal"},
      {"blank channel name", [](GroupState& s) { s.channels[0].name = "\u2003"; }, "geçersiz kanal"},
      {"every known channel kind",
       [](GroupState& s) {
         s.channels[0].kind = "announce";
         s.channels[1].kind = "voice";
         // The fixture has two channels, so this one must exist before index 2 is touched on the
         // next line.
         s.channels.push_back(channel("c3"));
         s.channels[2].kind = "text";
       },
       ""},
      {"channel kind in other letter case", [](GroupState& s) { s.channels[0].kind = "Text"; }, "geçersiz kanal türü"},
      {"bad kind early wins over bad id later",
       [](GroupState& s) {
         // Channels are checked one after the other, so the bad kind of the first is found before
         // the empty id of the second. A pass over all ids followed by a pass over all kinds would
         // give the other message.
         s.channels[0].kind = "video";
         s.channels[1].id = "";
       },
       "geçersiz kanal türü"},
      {"invite token of 31 digits", [](GroupState& s) { s.invite->token.pop_back(); }, "geçersiz davet"},
      {"invite token of 33 digits", [](GroupState& s) { s.invite->token += "0"; }, "geçersiz davet"},
      {"invite token with a non-hex letter", [](GroupState& s) { s.invite->token[0] = 'x'; }, "geçersiz davet"},
      {"title of 32 letters", [](GroupState& s) { entry(s, MEMBER).title = repeat("ç", 32); }, ""},
      {"title of 33 letters", [](GroupState& s) { entry(s, MEMBER).title = repeat("ç", 33); }, "unvan çok uzun"},
      {"500 banned, duplicates allowed", [](GroupState& s) { s.banned.assign(500, "u_x"); }, ""},
      {"501 banned", [](GroupState& s) { s.banned.assign(501, "u_x"); }, "çok fazla uzaklaştırılan"},
      {"version one below the top", [](GroupState& s) { s.version = std::numeric_limits<std::uint64_t>::max() - 1; },
       ""},
      {"version at the top has no successor",
       [](GroupState& s) { s.version = std::numeric_limits<std::uint64_t>::max(); }, "geçersiz grup sürümü"},
  };
  for (const auto& c : cases) {
    GroupState s = base();
    c.edit(s);
    // A null previous state means the group is not known yet. The sender and own id are both the
    // creator, an admin and member of the fixture, so the checks that follow the limits have
    // nothing to refuse and the message comes from the state itself.
    const auto result = check_group_update(nullptr, s, CREATOR, CREATOR);
    EXPECT_EQ(result ? std::string() : result.error().text(), c.expect) << c.what;
  }
}

// --- Changes against a previous state -----------------------------------------

struct ChangeCase {
  const char* what;
  std::function<void(GroupState&)> before;  // shapes the previous state from the fixture
  std::function<void(GroupState&)> change;  // applied to a copy of it with the version raised by 1
  std::string_view sender;
  std::string expect;  // refusal text, or the events as "[a; b]"
};

// Stands in for either step of a row: as `before` it keeps the fixture, as `change` it leaves
// nothing altered but the version.
void same(GroupState&) {}

void remove_creator_and_demote_helper(GroupState& s) {
  // With the creator gone and the helper demoted, ADMIN is the one admin left. The handover row
  // needs exactly that situation.
  drop(s, CREATOR);
  entry(s, HELPER).admin = false;
}

TEST(GroupRules, JudgesEachChangeOnThePreviousState) {
  // Rights are taken from the previous state, so nothing granted inside a change helps to justify
  // it. Unless a row says otherwise, ADMIN lacks the info, channels, invite and delete rights, and
  // HELPER has just pin and invite. The version must be higher than before but need not follow
  // directly: 7 to 1,000,000 passes.
  const ChangeCase cases[] = {
      // Whether the state may follow the previous one at all.
      {"nothing changed", same, same, MEMBER, "[]"},
      {"other group", same, [](GroupState& s) { s.id = "g_" + std::string(32, '0'); }, CREATOR, "farklı grup"},
      {"version equal", same, [](GroupState& s) { --s.version; }, CREATOR, "eski veya yinelenen güncelleme"},
      {"version older", same, [](GroupState& s) { s.version = 3; }, CREATOR, "eski veya yinelenen güncelleme"},
      {"version jumps far ahead", same, [](GroupState& s) { s.version = 1'000'000; }, MEMBER, "[]"},
      {"creator replaced", same, [](GroupState& s) { s.created_by = std::string(ADMIN); }, CREATOR,
       "grubu kuran değiştirilemez"},
      {"sender not a member before", same, [](GroupState& s) { s.members.push_back(member(STRANGER)); }, STRANGER,
       "gönderen grubun üyesi değil"},
      {"member order and spaces around the name are no change", same,
       [](GroupState& s) {
         // Members are matched by user id, so trading places is no change, and names are compared
         // after trimming. When a name does change, the event carries it untrimmed, as the ' Yeni
         // ad ' row further down shows.
         std::swap(s.members[1], s.members[3]);
         s.name = "  " + s.name + " ";
       },
       MEMBER, "[]"},

      // Members coming and going.
      {"plain member adds", same, [](GroupState& s) { s.members.push_back(member("u_new")); }, MEMBER,
       "yalnızca yetkili yöneticiler üye ekleyebilir"},
      {"add and rename without rights: the earlier check wins", same,
       [](GroupState& s) {
         // Both edits are forbidden to MEMBER. The message is about adding, because members are
         // checked before the name.
         s.members.push_back(member("u_new"));
         s.name = "Yeni";
       },
       MEMBER, "yalnızca yetkili yöneticiler üye ekleyebilir"},
      {"invite right alone may add", same,
       [](GroupState& s) {
         // HELPER has no members right, and the invite right is enough for adding. Both newcomers
         // are reported in a single event, joined by a comma.
         s.members.push_back(member("u_new"));
         s.members.push_back(member("u_new2"));
       },
       HELPER, "[added u_new,u_new2]"},
      {"adding a still banned user", [](GroupState& s) { s.banned = {"u_new"}; },
       [](GroupState& s) { s.members.push_back(member("u_new")); }, ADMIN, "uzaklaştırılan kişi eklenemez"},
      {"unban and re-add at once",
       [](GroupState& s) {
         s.banned = {"u_old", "u_new"};
       },
       [](GroupState& s) {
         // Whether a newcomer is banned is read from the proposed list, which no longer has u_new.
         // With the old list this would be refused. u_old is on both lists and so yields no event.
         s.members.push_back(member("u_new"));
         s.banned = {"u_old"};
       },
       ADMIN, "[added u_new; unbanned u_new]"},
      {"adding an admin with every right beyond own", same,
       [](GroupState& s) { s.members.push_back(member("u_new", true)); }, ADMIN, "yetkiyle üye eklenemez"},
      {"adding an admin without the promote right", same,
       [](GroupState& s) { s.members.push_back(member("u_new", true, rights_of({&AdminRights::pin}))); }, HELPER,
       "yetkiyle üye eklenemez"},
      {"adding an admin within own rights", same,
       [](GroupState& s) { s.members.push_back(member("u_new", true, rights_of({&AdminRights::pin}))); }, ADMIN,
       "[added u_new]"},
      {"adding a muted member without the mute right", same,
       [](GroupState& s) {
         // HELPER may add people, but not with a mute already set, as that would get round the
         // missing mute right. Even a time as early as 5 counts, since no clock is consulted and
         // any value other than 0 is a mute.
         s.members.push_back(member("u_new"));
         s.members.back().muted_until = 5;
       },
       HELPER, "geçersiz üye"},
      {"plain member removes another", same, [](GroupState& s) { drop(s, HELPER); }, MEMBER,
       "yalnızca yetkili yöneticiler üye çıkarabilir"},
      {"leaving while removing another", same,
       [](GroupState& s) {
         // Dropping oneself is leaving and needs no right. Dropping HELPER in the same change is a
         // removal and does, so the whole change is refused.
         drop(s, MEMBER);
         drop(s, HELPER);
       },
       MEMBER, "yalnızca yetkili yöneticiler üye çıkarabilir"},
      {"removing the creator", same, [](GroupState& s) { drop(s, CREATOR); }, ADMIN, "grubu kuran kişi çıkarılamaz"},
      {"removing an admin without the promote right", [](GroupState& s) { entry(s, ADMIN).rights->promote = false; },
       [](GroupState& s) { drop(s, HELPER); }, ADMIN, "yöneticiyi çıkarma yetkin yok"},
      {"creator removes an admin", same,
       [](GroupState& s) {
         // The edits drop the helper first, but the event lists u_admin first, because removals
         // are reported in the order of the previous member list.
         drop(s, HELPER);
         drop(s, ADMIN);
       },
       CREATOR, "[removed u_admin,u_helper]"},
      {"member leaves", same, [](GroupState& s) { drop(s, MEMBER); }, MEMBER, "[left]"},
      {"banning without the members right", same, [](GroupState& s) { s.banned = {"u_x"}; }, HELPER,
       "uzaklaştırma yetkin yok"},
      {"unbanning without the members right", [](GroupState& s) { s.banned = {"u_x"}; },
       [](GroupState& s) { s.banned.clear(); }, HELPER, "uzaklaştırma yetkin yok"},
      {"banning the creator", same, [](GroupState& s) { s.banned = {std::string(CREATOR)}; }, ADMIN,
       "grubu kuran uzaklaştırılamaz"},
      {"remove and ban", same,
       [](GroupState& s) {
         // One act by the user, but two events: the removal comes first and the ban after it.
         drop(s, MEMBER);
         s.banned = {std::string(MEMBER)};
       },
       ADMIN, "[removed u_member; banned u_member]"},

      // Admin flags, rights and titles.
      {"title without the promote right", same, [](GroupState& s) { entry(s, MEMBER).title = "okur"; }, HELPER,
       "yalnızca yetkili yöneticiler yetki verebilir"},
      {"changing the creator's title", same, [](GroupState& s) { entry(s, CREATOR).title = "kurucu"; }, ADMIN,
       "grubu kuranın yetkileri değiştirilemez"},
      {"changing one's own title", same, [](GroupState& s) { entry(s, ADMIN).title = "şef"; }, ADMIN,
       "kendi yetkini değiştiremezsin"},
      {"promoting with every right beyond own", same, [](GroupState& s) { entry(s, MEMBER).admin = true; }, ADMIN,
       "sahip olmadığın yetkiyi veremezsin"},
      {"promoting within own rights", same,
       [](GroupState& s) {
         // ADMIN holds members, pin, mute and promote, and {pin, mute} fits inside that. The row
         // above sets the flag without rights, which means every right, and is refused because
         // ADMIN has no info right, among others.
         entry(s, MEMBER).admin = true;
         entry(s, MEMBER).rights = rights_of({&AdminRights::pin, &AdminRights::mute});
       },
       ADMIN, "[promoted u_member]"},
      {"demoting and changing rights", same,
       [](GroupState& s) {
         // Events follow the member list, where ADMIN stands before HELPER, so the rights event
         // comes before the demotion although the edits run the other way.
         entry(s, HELPER).admin = false;
         entry(s, ADMIN).rights->info = true;
       },
       CREATOR, "[rights u_admin; demoted u_helper]"},
      {"raising one's own rights in the same change grants nothing", same,
       [](GroupState& s) {
         std::swap(s.members[1], s.members[3]);  // the promotion is reviewed before the self-change
         entry(s, MEMBER).admin = true;
         // The new rights don't count for this change: the promotion of MEMBER is measured against
         // what ADMIN held before. The swap puts MEMBER first, so this refusal comes up rather
         // than the one about changing one's own rights.
         entry(s, ADMIN).rights = all_rights();
       },
       ADMIN, "sahip olmadığın yetkiyi veremezsin"},
      {"absent and all-false rights differ", same, [](GroupState& s) { entry(s, MEMBER).rights = AdminRights{}; },
       ADMIN, "[rights u_member]"},
      {"only the creator touches the creator's admin flag", [](GroupState& s) { entry(s, CREATOR).admin = false; },
       [](GroupState& s) { entry(s, CREATOR).admin = true; }, ADMIN, "grubu kuranın yetkileri değiştirilemez"},
      {"creator with admin clear still holds every right", [](GroupState& s) { entry(s, CREATOR).admin = false; },
       [](GroupState& s) {
         // In the previous state the creator's admin flag is clear, yet the edits to name,
         // channels and invite all pass, because created_by alone gives a member every right. The
         // creator may also set the own flag again, which is reported as a promotion.
         s.name = "Yeni";
         s.channels.pop_back();
         s.invite.reset();
         entry(s, CREATOR).admin = true;
       },
       CREATOR, "[promoted u_creator; renamed 'Yeni'; channels; invite]"},
      {"last admin leaves and hands over every right", remove_creator_and_demote_helper,
       [](GroupState& s) {
         // ADMIN lacks several rights but hands over all of them by naming an admin without a
         // rights object. This is allowed because nobody else is an admin: otherwise a last admin
         // with limited rights could not pass on full control.
         drop(s, ADMIN);
         entry(s, MEMBER).admin = true;
       },
       ADMIN, "[left; promoted u_member]"},
      {"handover with another admin left needs the subset rule", [](GroupState& s) { drop(s, CREATOR); },
       [](GroupState& s) {
         // Here HELPER is still an admin, so the handover exception doesn't apply. ADMIN can't
         // give a full set of rights, even while leaving.
         drop(s, ADMIN);
         entry(s, MEMBER).admin = true;
       },
       ADMIN, "sahip olmadığın yetkiyi veremezsin"},
      {"handover with another admin left needs the promote right", [](GroupState& s) { drop(s, CREATOR); },
       [](GroupState& s) {
         // ADMIN stays behind as an admin, so HELPER gets no exception either. Without the promote
         // right the change fails before the subset rule is looked at.
         drop(s, HELPER);
         entry(s, MEMBER).admin = true;
       },
       HELPER, "yalnızca yetkili yöneticiler yetki verebilir"},

      // Mutes.
      {"muting without the mute right", same, [](GroupState& s) { entry(s, MEMBER).muted_until = 9000; }, HELPER,
       "sessize alma yetkin yok"},
      {"muting an admin", same, [](GroupState& s) { entry(s, HELPER).muted_until = 9000; }, ADMIN,
       "yönetici sessize alınamaz"},
      {"demoting and muting an admin at once", same,
       [](GroupState& s) {
         // ADMIN may demote HELPER, but the mute is judged by the admin flag in the previous
         // state, where HELPER was still an admin. Muting them takes a second update after the
         // demotion.
         entry(s, HELPER).admin = false;
         entry(s, HELPER).muted_until = 9000;
       },
       ADMIN, "yönetici sessize alınamaz"},
      {"creator mutes an admin", same, [](GroupState& s) { entry(s, HELPER).muted_until = 9000; }, CREATOR,
       "[muted u_helper 9000]"},
      {"muting the creator whose admin flag is clear", [](GroupState& s) { entry(s, CREATOR).admin = false; },
       [](GroupState& s) { entry(s, CREATOR).muted_until = 9000; }, ADMIN, "[muted u_creator 9000]"},
      {"mute lowered to an earlier time", [](GroupState& s) { entry(s, MEMBER).muted_until = 9000; },
       [](GroupState& s) { entry(s, MEMBER).muted_until = 5000; }, ADMIN, "[unmuted u_member]"},
      {"title then mute, member by member", same,
       [](GroupState& s) {
         // The edits run mute, title, newcomer, while the events run newcomer, title, mute.
         // Additions come first, and each member's rights are then reported before the mute.
         entry(s, MEMBER).muted_until = 9000;
         entry(s, MEMBER).title = "okur";
         s.members.push_back(member("u_new"));
       },
       ADMIN, "[added u_new; rights u_member; muted u_member 9000]"},

      // Name, description, picture, rules and settings.
      {"plain member renames with only_admins_edit", same, [](GroupState& s) { s.name = "Yeni"; }, MEMBER,
       "grup adını yalnızca yöneticiler değiştirebilir"},
      {"plain member renames without only_admins_edit", [](GroupState& s) { s.only_admins_edit = false; },
       [](GroupState& s) { s.name = " Yeni ad "; }, MEMBER, "[renamed ' Yeni ad ']"},
      {"clearing only_admins_edit does not free the same change", same,
       [](GroupState& s) {
         // The old value of only_admins_edit, true, decides about the name. If the proposed value
         // counted, any member could clear the flag and rename the group in one step.
         s.only_admins_edit = false;
         s.name = "Yeni";
       },
       MEMBER, "grup adını yalnızca yöneticiler değiştirebilir"},
      {"description without the info right", same, [](GroupState& s) { s.about.reset(); }, ADMIN,
       "açıklamayı yalnızca yöneticiler değiştirebilir"},
      {"picture removed without the info right", same, [](GroupState& s) { s.avatar.reset(); }, MEMBER,
       "grup fotoğrafını yalnızca yöneticiler değiştirebilir"},
      {"picture key swapped under the same digest", same, [](GroupState& s) { s.avatar->key = "b3RoZXI="; }, MEMBER,
       "grup fotoğrafını yalnızca yöneticiler değiştirebilir"},
      {"picture thumbnail swapped by the creator", same, [](GroupState& s) { s.avatar->thumb.reset(); }, CREATOR,
       "[avatar]"},
      {"rules need the info right even when anyone may edit", [](GroupState& s) { s.only_admins_edit = false; },
       [](GroupState& s) { s.rules_pinned = true; }, MEMBER, "kuralları yalnızca yetkili yöneticiler değiştirebilir"},
      {"settings without the info right", same, [](GroupState& s) { s.only_admins_send = true; }, ADMIN,
       "ayarları yalnızca yöneticiler değiştirebilir"},
      {"rules and settings by the creator", same,
       [](GroupState& s) {
         // Removing the rules text is a change like any other and is reported before the settings.
         // Both need the info right, which the creator has.
         s.rules.reset();
         s.only_admins_edit = false;
       },
       CREATOR, "[rules; settings]"},

      // Pins, channels and the invite.
      {"pinning without the pin right", same, [](GroupState& s) { s.pins.push_back(pin("m3", "üçüncü")); }, MEMBER,
       "sabitleme yetkin yok"},
      {"pins swapped", same, [](GroupState& s) { std::swap(s.pins[0], s.pins[1]); }, HELPER, "[unpinned]"},
      {"pin replaced by a new one", same, [](GroupState& s) { s.pins[0] = pin("m9", "yeni"); }, HELPER,
       "[pinned 'yeni']"},
      {"channels without the right", same, [](GroupState& s) { s.channels.push_back(channel("c3")); }, ADMIN,
       "kanalları yalnızca yetkili yöneticiler yönetebilir"},
      {"channels reordered by the creator", same, [](GroupState& s) { std::swap(s.channels[0], s.channels[1]); },
       CREATOR, "[channels]"},
      {"invite replaced without the right", same, [](GroupState& s) { s.invite->token = std::string(32, 'e'); }, ADMIN,
       "davet bağlantısını yalnızca yetkili yöneticiler yönetebilir"},
      {"public without the right", same, [](GroupState& s) { s.public_ = true; }, ADMIN,
       "davet bağlantısını yalnızca yetkili yöneticiler yönetebilir"},
      {"approval switched with the invite right", same, [](GroupState& s) { s.invite->approval = true; }, HELPER,
       "[invite]"},

      {"every kind of step reported in order", same,
       [](GroupState& s) {
         // Touches many parts in one update to fix the order of events: members added, removed and
         // banned, then admin flags, name, description, picture, rules, settings, pins, channels
         // and the invite. Clients that show these events as a history would see them in this
         // order.
         s.members.push_back(member("u_new"));
         drop(s, MEMBER);
         s.banned = {"u_bad"};
         entry(s, HELPER).admin = false;
         s.name = "Yeni";
         s.about = "yeni";
         s.avatar.reset();
         s.rules = "yeni";
         s.only_admins_send = true;
         // A pin with a new id is reported with its snippet. The row that just swaps two pins
         // yields "unpinned" instead, since there is no new pin to name.
         s.pins.push_back(pin("m3", "üçüncü"));
         s.channels.clear();
         // There is no event of its own for the public flag. It shares the invite event and needs
         // the same right as the invite link.
         s.public_ = true;
       },
       CREATOR,
       "[added u_new; removed u_member; banned u_bad; demoted u_helper; renamed 'Yeni'; about; avatar; rules; "
       "settings; "
       "pinned 'üçüncü'; channels; invite]"},
  };
  for (const auto& c : cases) {
    // Built anew for each row, so edits can't leak from one row into the next.
    GroupState previous = base();
    c.before(previous);
    GroupState proposed = previous;
    // Raised before the row's edit runs, so a row can set the version itself. `--s.version` takes
    // 8 back to 7, equal to the previous one, and that is how the repeated update row works.
    ++proposed.version;
    c.change(proposed);
    // The sender is also passed as the own id, as if the user were checking a change of their own.
    EXPECT_EQ(outcome(check_group_update(&previous, proposed, c.sender, c.sender)), c.expect) << c.what;
  }
}

struct NewGroupCase {
  // Unlike the tables above, the sender and the own id are given separately here, because both
  // matter when a group is seen for the first time.
  const char* what;
  std::function<void(GroupState&)> edit;
  std::string_view sender;
  std::string_view own_id;
  std::string expect;
};

TEST(GroupRules, AcceptsAnUnknownGroupOnlyFromAnAdminNamingMe) {
  // "created" needs both version 1 and an own id equal to created_by; anything else that is
  // accepted is "joined". The checks run in order: the limits of the state, then whether the own
  // id is a member, then whether the sender is an admin. That last check reads the admin flag
  // itself, so a creator whose flag is clear is refused here, although the same creator keeps
  // every right in a known group.
  const NewGroupCase cases[] = {
      {"created at version 1 by its creator", [](GroupState& s) { s.version = 1; }, CREATOR, CREATOR, "[created]"},
      {"later version means joining", same, CREATOR, MEMBER, "[joined]"},
      {"created by someone else means joining", [](GroupState& s) { s.version = 1; }, ADMIN, MEMBER, "[joined]"},
      {"own id missing wins over a plain sender", same, MEMBER, STRANGER, "bu grubun üyesi değilim"},
      {"sender not an admin", same, MEMBER, MEMBER, "gönderen yönetici değil"},
      {"creator with admin clear is no admin here", [](GroupState& s) { entry(s, CREATOR).admin = false; }, CREATOR,
       MEMBER, "gönderen yönetici değil"},
      {"limits come first", [](GroupState& s) { s.name = ""; }, MEMBER, STRANGER, "geçersiz grup adı"},
  };
  for (const auto& c : cases) {
    GroupState s = base();
    c.edit(s);
    // The null previous state selects the rules for an unknown group. Passing a state here, even
    // an equal one, would test the change rules instead.
    EXPECT_EQ(outcome(check_group_update(nullptr, s, c.sender, c.own_id)), c.expect) << c.what;
  }
}

// A state that reached the top version by a jump must not be stored: the next
// local commit (previous + 1) would wrap around to 0.
TEST(GroupRules, RefusesAJumpToTheTopVersionOnEverySide) {
  GroupState previous = base();
  GroupState proposed = previous;
  // Far ahead of the fixture's 7. Other jumps are accepted, even from a plain member, so it is the
  // value itself and not the distance that is refused.
  proposed.version = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(outcome(check_group_update(&previous, proposed, MEMBER, CREATOR)), "geçersiz grup sürümü");
  // The same limit holds when there is no previous state to compare with, so a first contact can't
  // bring in the top version either.
  EXPECT_EQ(outcome(check_group_update(nullptr, proposed, CREATOR, MEMBER)), "geçersiz grup sürümü");
}

}  // namespace
}  // namespace lumbrio::proto::group_rules_test
