// The group, join-request, story, profile, pack and call handlers over an
// offline account's store: what each kind keeps, ignores, queues and shows.
#include "apps/desktop/client/incoming/payload_kinds.h"

#include "apps/desktop/client/calls/calls_state.h"
#include "apps/desktop/client/groups/membership_changes.h"
#include "apps/desktop/client/incoming/incoming_log.h"
#include "apps/desktop/client/incoming/tests/offline_incoming.h"
#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/stories/stories.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/messages.h"
#include "proto/group_access.h"
#include "proto/json_codec.h"
#include "proto/sticker_pack.h"

#include <filesystem>
#include <fstream>
#include <limits>

namespace lumbrio::client::testing::payload_kinds_test {
namespace {

namespace pl = proto::payload;
namespace cs = proto::call_signal;
namespace fs = std::filesystem;

// Drives the payload handlers one at a time against an offline account, then compares the stored
// records, the outbox, the event log and the shown notifications with what is expected. The
// fixtures save contacts, groups and settings first, because the handlers decide by what is
// stored. An ignored or refused payload still returns success, so the tests judge by the traces
// left and reload records after each call. Table tests run their rows in order over one store, so
// an earlier row can be the precondition of a later one, and counts are taken as differences where
// rows share a log.
const std::string GROUP = "g_0123456789abcdef0123456789abcdef";
const std::string OTHER_GROUP = "g_00000000000000000000000000000002";

// The blob id is the same for each reference, so the digest is what tells two files apart: 'a' and
// 'c' stand for different photos, 'a' twice for the same one.
proto::FileRef file_ref(std::string mime, std::uint64_t size, char digest = 'a') {
  proto::FileRef r;
  r.blob = std::string(32, 'b');
  r.sha256 = std::string(64, digest);
  r.size = size;
  r.mime = std::move(mime);
  return r;
}

// An output stream does not create missing folders, so they are made first. The content is a
// filler: the tests that use it ask only whether the file exists.
void touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "sealed";
}

// A group's record as applying its state leaves it: named after the group.
store::Contact named_group(const std::string& id, const std::vector<std::string>& members) {
  store::Contact c = group_record(id, members);
  c.name = c.group->state.name;
  return c;
}

// Writes the calls down in order, so a test can check both that the window came forward and in
// which sequence. It reports itself open throughout.
class RecordingWindow final : public MainWindow {
 public:
  bool is_open() override { return true; }
  void show() override { steps.add("show"); }
  void restore() override { steps.add("restore"); }
  void request_critical_attention() override { steps.add("attention"); }
  Notebook<std::string> steps;
};

class PayloadKindsTest : public OfflineIncomingTest {
 protected:
  // A template because each handler takes its own payload type. The payload is passed by value, so
  // a test can alter its copy and send it again, as the profile test does.
  template <class Handler, class Payload>
  Result<> handle(Handler handler, const incoming::EnvelopeContext& ctx, Payload payload) {
    return run(*client_, handler(in(), ctx, std::move(payload)));
  }
  // Moves the envelope's time back while the clock stands still: an age of 30'000 gives a time 30
  // s before now.
  incoming::EnvelopeContext aged(const std::string& user, std::int64_t age_ms, bool from_me = false) const {
    auto ctx = from(user, from_me);
    ctx.ts -= age_ms;
    return ctx;
  }
  void save(const store::Contact& c) { ASSERT_TRUE(store::save_contact(store(), c)); }
  // Two kinds of absence meet here: a failed load fails the test, a missing record does not. Both
  // come back empty, so a caller that dereferences the result relies on the record being there.
  std::optional<store::Contact> record(const std::string& id) {
    auto c = store::load_contact(store(), id);
    EXPECT_TRUE(c);
    return c ? *c : std::nullopt;
  }
  // Starts from default settings rather than the stored ones, so a second call replaces what the
  // first one set.
  void settings(const std::function<void(store::Settings&)>& change) {
    store::Settings s;
    change(s);
    ASSERT_TRUE(store::kv_put(store(), store::kv_keys::SETTINGS, s));
  }
  std::vector<store::Story> stories() {
    auto list = stories::load_stories(store());
    EXPECT_TRUE(list);
    return list ? *list : std::vector<store::Story>{};
  }
  // The pointer leads into the caller's list. With a temporary list it may be used only within the
  // same full expression; otherwise the list must be kept in a variable.
  const store::Story* story(const std::vector<store::Story>& list, const std::string& id) {
    auto it = std::find_if(list.begin(), list.end(), [&](const store::Story& s) { return s.id == id; });
    return it == list.end() ? nullptr : &*it;
  }
  // A group state led by its first member, numbered `version`.
  proto::GroupState group_state(const std::vector<std::string>& members, std::uint64_t version,
                                const std::string& id = GROUP) {
    proto::GroupState s = group_record(id, members).group->state;
    s.version = version;
    return s;
  }
};

// --- group_update -----------------------------------------------------------

TEST_F(PayloadKindsTest, AfterLeavingAStaleUpdateIsIgnoredAndANewerOneJoinsAgain) {
  // The stored state no longer lists the user and stands at version 5, which is the mark later
  // updates are measured against.
  store::Contact left = group_record(GROUP, {"u-b", "u-c"});
  left.group->state.version = 5;
  left.group->left = true;
  save(left);
  // One version below the stored 5 and one equal to it: both are stale, although each lists the
  // user as a member again.
  for (std::uint64_t version : {4u, 5u}) {
    ASSERT_TRUE(handle(incoming::handle_group_update, from("u-b"),
                       pl::GroupUpdate{group_state({"u-b", me_.user_id, "u-c"}, version)}));
    EXPECT_TRUE(record(GROUP)->group->left) << version;
  }
  // Version 6 is above the stored 5, so this counts as being added anew: the left mark goes and
  // the three members are taken over.
  ASSERT_TRUE(handle(incoming::handle_group_update, from("u-b"), pl::GroupUpdate{group_state({"u-b", me_.user_id, "u-c"}, 6)}));
  const auto joined = *record(GROUP);
  EXPECT_FALSE(joined.group->left);
  EXPECT_EQ(joined.group->state.version, 6u);
  EXPECT_EQ(joined.group->state.members.size(), 3u);
}

TEST_F(PayloadKindsTest, AnUpdateTheGroupRulesRefuseIsOnlyLogged) {
  store::Contact g = group_record(GROUP, {"u-b", me_.user_id});
  g.group->state.version = 5;
  save(g);
  LineCapture lines(incoming::log());
  // The sender is the group's admin, but the version repeats the stored 5. The handler still
  // returns success; the refusal shows only in the log line and in the name that stays "Grup".
  auto renamed = group_state({"u-b", me_.user_id}, 5);
  renamed.name = "Yeni ad";
  ASSERT_TRUE(handle(incoming::handle_group_update, from("u-b"), pl::GroupUpdate{renamed}));
  EXPECT_EQ(record(GROUP)->group->state.name, "Grup");
  EXPECT_EQ(lines.count("grup güncellemesi reddedildi: "), 1u);
}

TEST_F(PayloadKindsTest, AnAdderTheGroupsRuleDeniesMakesTheUserLeaveButTheUsersOwnDeviceDoesNot) {
  // With "nobody" and no exceptions, being added by u-b is denied, though u-b is the admin of the
  // group.
  settings([](store::Settings& s) { s.privacy.groups.who = "nobody"; });
  ASSERT_TRUE(handle(incoming::handle_group_update, from("u-b"),
                     pl::GroupUpdate{group_state({"u-b", me_.user_id, "u-c"}, 3)}));
  EXPECT_FALSE(record(GROUP));
  const auto rows = outbox();
  // The order matters: first the group state without the user goes to the remaining members u-b
  // and u-c, then the refusal goes to the adder alone.
  ASSERT_EQ(rows.size(), 2u);
  const auto& without_me = std::get<pl::GroupUpdate>(rows[0].payload).state;
  EXPECT_EQ(rows[0].recipients, (std::vector<std::string>{"u-b", "u-c"}));
  EXPECT_FALSE(proto::find_member(without_me.members, me_.user_id));
  EXPECT_EQ(std::get<pl::Refused>(rows[1].payload).group, GROUP);
  EXPECT_EQ(rows[1].peer, "u-b");

  // A group the user made on another device is the user's own doing.
  auto own = group_state({me_.user_id, "u-c"}, 1, OTHER_GROUP);
  // Both the creator and the envelope name the user, so the rule that still says "nobody" does not
  // apply and the group is kept.
  own.created_by = me_.user_id;
  ASSERT_TRUE(handle(incoming::handle_group_update, from(me_.user_id, true), pl::GroupUpdate{own}));
  ASSERT_TRUE(record(OTHER_GROUP));
  EXPECT_FALSE(record(OTHER_GROUP)->group->left);
}

// A member's leave and another change made from the same state carry the same
// version; here the leave came first. The other change is taken with the
// leave on top only where the rules let its sender make it, and only while the
// stored state is that leave alone; a repeat of either is stale.
TEST_F(PayloadKindsTest, AChangeMadeBesideALeaveIsTakenWithTheLeaveOnTopAsTheRulesAllow) {
  struct Row {
    const char* proves;
    std::string sender;  // u-l: the leave itself once more
    bool lists_leaver;   // made before its sender saw the leave
    bool other_leave;    // u-m's leave, made beside both, came in between
    std::string name_after;
    std::string refusal;  // empty when taken
  };
  const std::string stale = "eski veya yinelenen güncelleme";
  const Row rows[] = {
      {"an admin's rename is taken and the leaver stays out", "u-b", true, false, "Yeni ad", ""},
      {"so is an admin's change that drops the leaver itself", "u-b", false, false, "Yeni ad", ""},
      {"a member may not rename where only admins edit", "u-m", true, false, "Grup",
       "grup adını yalnızca yöneticiler değiştirebilir"},
      {"the leave again is a plain duplicate", "u-l", false, false, "Grup", stale},
      {"beside two leaves it is stale: taking it would bring u-m back", "u-b", true, true, "Grup", stale},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.proves);
    // The first name, u-b, becomes the admin; u-l, the user and u-m are plain members. With
    // only_admins_edit set, a rename is open to u-b and closed to u-m.
    store::Contact g = group_record(GROUP, {"u-b", "u-l", me_.user_id, "u-m"});
    g.group->state.version = 3;
    g.group->state.created_by = "u-b";
    g.group->state.only_admins_edit = true;
    save(g);
    // A copy from before any leave. The leaves and the rename are built from it, so they carry
    // version 4 side by side, as changes made without knowledge of each other do.
    const proto::GroupState base = g.group->state;
    const auto leave_of = [&](const std::string& user) {
      proto::GroupState left = groups::state_without(base, user);
      left.version = 4;
      return left;
    };
    // After this the stored state is version 4 without u-l, the one state beside which another
    // version 4 can still be taken.
    ASSERT_TRUE(handle(incoming::handle_group_update, from("u-l"), pl::GroupUpdate{leave_of("u-l")}));
    // The second leave is itself a change beside the first: it still lists u-l but drops u-m. Once
    // it is taken the stored state lacks both, and is no longer a single leave.
    if (row.other_leave) {
      ASSERT_TRUE(handle(incoming::handle_group_update, from("u-m"), pl::GroupUpdate{leave_of("u-m")}));
    }
    const proto::GroupState stored = record(GROUP)->group->state;

    // For sender u-l the payload stays this exact leave, a true repeat. The other senders get a
    // rename built from the base instead, with or without u-l in its member list.
    proto::GroupState change = leave_of("u-l");
    if (row.sender != "u-l") {
      change = base;
      change.version = 4;
      change.name = "Yeni ad";
      if (!row.lists_leaver) change = groups::state_without(change, "u-l");
    }
    // Capture starts after the leaves are handled, so the counts below belong to the change under
    // test.
    LineCapture lines(incoming::log());
    ASSERT_TRUE(handle(incoming::handle_group_update, from(row.sender), pl::GroupUpdate{change}));
    const proto::GroupState after = record(GROUP)->group->state;
    EXPECT_EQ(after.name, row.name_after);
    // Taking the change does not raise the number: the stored leave and the change are both
    // version 4, and so is their combination.
    EXPECT_EQ(after.version, 4u);
    // Compared with the state just before the change, not with the base. A change that lists u-l
    // must not bring u-l back, and one that omits u-l must not remove anybody further.
    EXPECT_EQ(after.members, stored.members) << "nobody joins or leaves by it";
    if (!row.refusal.empty()) {
      EXPECT_EQ(lines.count(row.refusal), 1u);
      continue;
    }
    EXPECT_EQ(lines.count("grup güncellemesi reddedildi"), 0u);
    // The same change once more. The stored state now holds the leave and the rename, so it is no
    // longer the leave alone and the repeat is refused as stale.
    ASSERT_TRUE(handle(incoming::handle_group_update, from(row.sender), pl::GroupUpdate{change}));
    EXPECT_EQ(lines.count(stale), 1u) << "taken once";
  }
}

// --- join_request ------------------------------------------------------------

class JoinRequestTest : public PayloadKindsTest {
 protected:
  // The user administers the first group, so requests there can be acted on. The second group has
  // the same valid token but u-m as its admin, so the user's missing right to invite is the one
  // thing that sets a request there apart.
  JoinRequestTest() {
    store::Contact g = named_group(GROUP, {me_.user_id, "u-m"});
    g.group->state.version = 1;
    g.group->state.created_by = me_.user_id;
    g.group->state.banned = {"u-x"};
    // The second value asks for approval, so a rightful request waits in the list instead of
    // adding the requester.
    g.group->state.invite = proto::Invite{TOKEN, true};
    save(g);
    store::Contact not_admin = group_record(OTHER_GROUP, {"u-m", me_.user_id});
    not_admin.group->state.invite = proto::Invite{TOKEN, true};
    save(not_admin);
  }
  Result<> join(const incoming::EnvelopeContext& ctx, const std::string& group, const std::string& token) {
    return handle(incoming::handle_join_request, ctx, pl::JoinRequest{group, token});
  }
  std::vector<store::JoinReq> requests() { return record(GROUP)->group->requests; }

  static constexpr const char* TOKEN = "0123456789abcdef0123456789abcdef";
};

TEST_F(JoinRequestTest, OnlyARightfulRequestIsKept) {
  struct Case {
    const char* proves;
    std::string user;
    bool from_me;
    std::string group;
    std::string token;
  };
  // Each row spoils one condition and leaves the others in order; the token, for instance, is
  // wrong only in the first. That way a row fails if its own check is missing.
  const Case ignored[] = {
      {"a wrong token", "u-j", false, GROUP, "ffffffffffffffffffffffffffffffff"},
      {"a banned user", "u-x", false, GROUP, TOKEN},
      {"a member", "u-m", false, GROUP, TOKEN},
      {"the user's own device", me_.user_id, true, GROUP, TOKEN},
      {"not a group id", "u-j", false, "u-j", TOKEN},
      {"a group where the user may not invite", "u-j", false, OTHER_GROUP, TOKEN},
  };
  for (const auto& c : ignored) {
    ASSERT_TRUE(join(from(c.user, c.from_me), c.group, c.token)) << c.proves;
    EXPECT_TRUE(requests().empty()) << c.proves;
  }
  EXPECT_TRUE(notes_->shown.entries().empty());

  ASSERT_TRUE(join(from("u-j"), GROUP, TOKEN));
  // The stored time is the envelope's, which equals now because the clock has not moved.
  EXPECT_EQ(requests(), (std::vector<store::JoinReq>{{"u-j", now()}}));
  EXPECT_TRUE(record("u-j"));  // the requester can be shown by name
  EXPECT_EQ(notes_->shown.entries(), std::vector<std::string>{"Grup | u-j gruba katılmak istiyor"});
  // Waiting for approval sends nothing: no update goes to the group until somebody decides.
  EXPECT_TRUE(outbox().empty());
}

TEST_F(JoinRequestTest, TheNewestHundredRequestsAreKeptOnePerUser) {
  // The bounds are inclusive, so u-0 to u-100 make 101 requests for 100 places, and u-0 is the one
  // that drops out.
  for (int i = 0; i <= 100; ++i) ASSERT_TRUE(join(from("u-" + std::to_string(i)), GROUP, TOKEN));
  auto kept = requests();
  ASSERT_EQ(kept.size(), 100u);
  EXPECT_EQ(kept.front().user, "u-1");  // the 101st pushed out the oldest
  // A later time tells the repeated request from the old one. The entry for u-50 must move to the
  // end with the new time while the count stays at 100, so the repeat pushes nobody else out.
  clock_->advance(5ms);
  ASSERT_TRUE(join(from("u-50"), GROUP, TOKEN));
  kept = requests();
  ASSERT_EQ(kept.size(), 100u);
  EXPECT_EQ(kept.back(), (store::JoinReq{"u-50", now()}));
}

TEST_F(JoinRequestTest, WithoutApprovalOrInAPublicGroupTheRequesterIsAddedAtOnce) {
  // The first round is a private group without approval. The second is a public group that still
  // has approval set, which shows that being public is enough by itself.
  for (bool public_group : {false, true}) {
    auto g = *record(GROUP);
    g.group->state.invite->approval = public_group;
    g.group->state.public_ = public_group;
    save(g);
    // A different user per round, because the first one is a member by the second round and a
    // member's request is ignored.
    const std::string user = public_group ? "u-p" : "u-q";
    ASSERT_TRUE(join(from(user), GROUP, TOKEN));
    const auto after = *record(GROUP);
    EXPECT_TRUE(proto::find_member(after.group->state.members, user)) << public_group;
    EXPECT_TRUE(after.group->requests.empty());
    const auto rows = outbox();
    ASSERT_FALSE(rows.empty());
    // The last row belongs to this round; an update from the round before may still be queued
    // ahead of it.
    const auto& sent = std::get<pl::GroupUpdate>(rows.back().payload).state;
    EXPECT_TRUE(proto::find_member(sent.members, user));
  }
}

// --- story, story_view, story_delete --------------------------------------------

class StoryTest : public PayloadKindsTest {
 protected:
  // Each record stands for one reason to know a sender, or for the lack of one: trust, a
  // conversation time, a bare profile, a shared group, a group the user left. The cases below pick
  // senders by that reason.
  StoryTest() {
    store::Contact known;
    known.user_id = "u-known";
    known.trusted = true;
    save(known);
    store::Contact chat;
    chat.user_id = "u-chat";
    chat.last_ts = 5;
    save(chat);
    store::Contact profile_only;  // what a stranger's profile leaves behind
    profile_only.user_id = "u-profile";
    profile_only.name = "Yabancı";
    save(profile_only);
    save(group_record(GROUP, {"u-member", me_.user_id}));
    store::Contact left = group_record(OTHER_GROUP, {"u-gone", me_.user_id});
    left.group->left = true;
    save(left);
    // Both get the same bare record, so the only difference between them is whether the user is
    // still in the group they share.
    for (const char* user : {"u-member", "u-gone"}) {
      store::Contact c;
      c.user_id = user;
      save(c);
    }
  }
  static pl::Story text_story(std::string id, std::string text = "merhaba") {
    pl::Story s;
    s.id = std::move(id);
    s.text = std::move(text);
    return s;
  }
  static pl::Story file_story(std::string id, std::string mime, std::uint64_t size) {
    pl::Story s;
    s.id = std::move(id);
    s.file = file_ref(std::move(mime), size);
    return s;
  }
};

TEST_F(StoryTest, StoriesAreKeptOnlyFromKnownSendersAndWithContent) {
  constexpr auto FIRST = std::numeric_limits<std::int64_t>::min();
  struct Case {
    const char* proves;
    std::string sender;
    pl::Story payload;
    std::int64_t age_ms;
    bool kept;
  };
  // The limits are tried on both sides. 30 MiB is 30 × 1'048'576 = 31'457'280 bytes, which is
  // kept, and one byte more is not. A day is 86'400'000 ms, which is already too old, while
  // 86'399'999 is kept. The row that repeats "s1" needs the first row to have stored it.
  const Case cases[] = {
      {"a trusted contact", "u-known", text_story("s1"), 0, true},
      {"no record", "u-none", text_story("s2"), 0, false},
      {"a record only a profile made", "u-profile", text_story("s3"), 0, false},
      {"a record with a conversation", "u-chat", text_story("s4"), 0, true},
      {"a member of a group the user is in", "u-member", text_story("s5"), 0, true},
      {"a member of a group the user left", "u-gone", text_story("s6"), 0, false},
      {"blank text and no file", "u-known", text_story("s7", " \n\t "), 0, false},
      {"a video over 30 MiB", "u-known", file_story("s8", "video/mp4", 31'457'281), 0, false},
      {"a picture of 30 MiB", "u-known", file_story("s9", "image/jpeg", 31'457'280), 0, true},
      {"neither picture nor video", "u-known", file_story("s10", "application/pdf", 10), 0, false},
      {"a day old less a millisecond", "u-known", text_story("s11"), 86'399'999, true},
      {"a day old", "u-known", text_story("s12"), 86'400'000, false},
      {"an id already stored, from another author", "u-chat", text_story("s1", "başka"), 0, false},
      {"an empty id", "u-known", text_story(""), 0, false},
      {"an id of 65 bytes", "u-known", text_story(std::string(65, 'i')), 0, false},
      {"an id of 64 bytes", "u-known", text_story(std::string(64, 'i')), 0, true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(handle(incoming::handle_story, aged(c.sender, c.age_ms), c.payload)) << c.proves;
    // The author is compared as well as the id. For the repeated "s1" a story does exist, but it
    // is still u-known's, so the newcomer u-chat counts as not kept.
    EXPECT_EQ(story(stories(), c.payload.id) != nullptr && story(stories(), c.payload.id)->author == c.sender, c.kept)
        << c.proves;
  }
  // A server time at the start of the range is the oldest there is, not a wrapped-around new one.
  auto ctx = from("u-known");
  // Now minus the smallest 64-bit value does not fit the type, so an age got by plain subtraction
  // could not be relied on here.
  ctx.ts = FIRST;
  ASSERT_TRUE(handle(incoming::handle_story, ctx, text_story("s-first")));
  EXPECT_FALSE(story(stories(), "s-first"));
  // The text is the first author's: the later story under the same id neither replaced nor changed
  // it.
  EXPECT_EQ(story(stories(), "s1")->text, "merhaba");
  // One event for each of the six rows that are kept: s1, s4, s5, s9, s11 and the id of 64 bytes.
  // Ignored stories announce nothing.
  EXPECT_EQ(events_named("stories"), 6u);
}

TEST_F(StoryTest, AStoryIsCutCleanedAndMarkedSeenWhenPostedByTheUser) {
  // 690 + 20 = 710 characters, ten over the limit of 700. The different letter at the end shows
  // that the tail is cut: ten of the twenty b's remain.
  pl::Story s = text_story("cut", std::string(690, 'a') + std::string(20, 'b'));
  s.caption = std::string(600, 'c');
  s.bg = "#12AB9f";
  ASSERT_TRUE(handle(incoming::handle_story, from("u-known"), s));
  s.id = "bad-bg";
  // Not a # with six hex digits, so the colour is dropped, while the story itself is still stored.
  s.bg = "red";
  ASSERT_TRUE(handle(incoming::handle_story, from(me_.user_id, true), s));  // no record needed
  const auto list = stories();
  const auto* cut = story(list, "cut");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->text, std::string(690, 'a') + std::string(10, 'b'));
  EXPECT_EQ(cut->caption, std::string(500, 'c'));
  EXPECT_EQ(cut->bg, "#12AB9f");
  EXPECT_EQ(cut->ts, now());
  EXPECT_FALSE(cut->seen);
  EXPECT_TRUE(cut->audience.empty());
  const auto* own = story(list, "bad-bg");
  ASSERT_TRUE(own);
  EXPECT_FALSE(own->bg);
  EXPECT_TRUE(own->seen);
  EXPECT_EQ(own->author, me_.user_id);
}

TEST_F(StoryTest, AViewIsRecordedOnceAndOnlyFromTheAudience) {
  store::Story mine;
  mine.id = "mine";
  mine.author = me_.user_id;
  mine.text = "x";
  mine.audience = {"u-b"};
  // Copied so that the audience still admits u-b; with that settled, the author alone decides that
  // the view is ignored.
  store::Story theirs = mine;
  theirs.id = "theirs";
  theirs.author = "u-c";
  theirs.audience = {"u-b"};
  ASSERT_TRUE(stories::save_stories(store(), {mine, theirs}));
  const std::int64_t first = now();
  struct Step {
    const char* proves;
    std::string viewer;
    std::string id;
    bool from_me;
  };
  const Step steps[] = {
      {"outside the audience", "u-c", "mine", false},
      {"someone else's story", "u-b", "theirs", false},
      {"an unknown story", "u-b", "none", false},
      {"the audience", "u-b", "mine", false},
      {"a second view", "u-b", "mine", false},
      {"the user's own device", me_.user_id, "mine", true},
  };
  for (const auto& s : steps) {
    ASSERT_TRUE(handle(incoming::handle_story_view, from(s.viewer, s.from_me), pl::StoryView{s.id})) << s.proves;
    // Moving the clock after each step gives every step its own time, so the recorded time tells
    // which step made the entry.
    clock_->advance(1s);
  }
  const auto list = stories();
  // The first view from the audience is the fourth step, after three advances of 1 s, hence 3000
  // ms. The second view came at 4000 ms and left the time as it was.
  EXPECT_EQ(story(list, "mine")->views, (std::map<std::string, std::int64_t>{{"u-b", first + 3000}}));
  EXPECT_TRUE(story(list, "theirs")->views.empty());
  // Only the step that recorded something raised an event; the other five were silent.
  EXPECT_EQ(events_named("stories"), 1u);
}

TEST_F(StoryTest, ADeleteRemovesOnlyTheSendersStoriesAndTheirFiles) {
  std::vector<store::Story> list;
  // The sender below, u-b, wrote x1 and x3. x2 is u-c's, and is there to be named in u-b's request
  // without being removed.
  for (auto [id, author] : {std::pair{"x1", "u-b"}, {"x2", "u-c"}, {"x3", "u-b"}}) {
    store::Story s;
    s.id = id;
    s.author = author;
    s.file = store::Attachment{file_ref("image/png", 10), true};
    list.push_back(s);
    touch(media::story_file_path(store(), client_->profile_dir, id));
  }
  ASSERT_TRUE(stories::save_stories(store(), list));
  // A mixed request is not refused as a whole: x1 goes, x2 is passed over. x3 is u-b's too but is
  // not named, so it stays.
  ASSERT_TRUE(handle(incoming::handle_story_delete, from("u-b"), pl::StoryDelete{{"x1", "x2"}}));
  // An unknown id changes nothing and raises no event, which is why one event is expected after
  // two requests.
  ASSERT_TRUE(handle(incoming::handle_story_delete, from("u-b"), pl::StoryDelete{{"x9"}}));
  const auto after = stories();
  EXPECT_FALSE(story(after, "x1"));
  EXPECT_TRUE(story(after, "x2"));
  EXPECT_TRUE(story(after, "x3"));
  EXPECT_FALSE(fs::exists(media::story_file_path(store(), client_->profile_dir, "x1")));
  EXPECT_TRUE(fs::exists(media::story_file_path(store(), client_->profile_dir, "x2")));
  EXPECT_EQ(events_named("stories"), 1u);
}

// --- profile ----------------------------------------------------------------

TEST_F(PayloadKindsTest, AProfileUpdatesTheSendersRecordAndItsPhoto) {
  // Upper and lower case are mixed on purpose: the token is accepted and must come back exactly as
  // it was written.
  const std::string token = "0123456789ABCDEF0123456789abcdef";
  store::Contact b;
  b.user_id = "u-b";
  b.trusted = true;
  // Marked as downloaded, with digest 'a'. The first profile below names the same digest, the
  // later ones do not.
  b.avatar = store::Attachment{file_ref("image/jpeg", 1000, 'a'), true};
  b.presence_token = token;
  save(b);
  const fs::path photo = media::avatar_file_path(store(), client_->profile_dir, "u-b");
  touch(photo);

  pl::Profile p;
  // The spaces go before the cut. Cutting to 64 first would keep two spaces and 62 letters, and
  // trimming would then leave 62 instead of the expected 64.
  p.name = "  " + std::string(70, 'n') + "  ";
  // A text of nothing but spaces becomes no text at all, not an empty one.
  p.about = "  ";
  p.avatar = file_ref("image/jpeg", 1000, 'a');
  p.presence = token;
  ASSERT_TRUE(handle(incoming::handle_profile, from("u-b"), p));
  auto kept = *record("u-b");
  EXPECT_EQ(kept.name, std::string(64, 'n'));
  EXPECT_FALSE(kept.about);
  ASSERT_TRUE(kept.avatar);
  EXPECT_TRUE(kept.avatar->local);  // the same photo: nothing to download
  EXPECT_TRUE(fs::exists(photo));
  EXPECT_TRUE(kept.trusted);
  EXPECT_EQ(kept.presence_token, token);

  // 6 MiB is over the limit, so the new photo is not taken. The old one is not kept in its place
  // either: both the record's avatar and its file are gone.
  p.avatar = file_ref("image/jpeg", 6 * 1'048'576, 'c');
  p.about = std::string(150, 'h');
  // A malformed token clears the one stored before; the old token does not survive it.
  p.presence = "not-a-token";
  ASSERT_TRUE(handle(incoming::handle_profile, from("u-b"), p));
  kept = *record("u-b");
  EXPECT_FALSE(kept.avatar);
  EXPECT_FALSE(fs::exists(photo));
  EXPECT_EQ(kept.about, std::string(140, 'h'));
  EXPECT_FALSE(kept.presence_token);

  // Exactly 5 MiB, 5 × 1'048'576 bytes, is still accepted. The photo has a new digest and the
  // account is offline, so the record names it without being marked local.
  p.avatar = file_ref("image/png", 5'242'880, 'd');
  ASSERT_TRUE(handle(incoming::handle_profile, from("u-b"), p));
  kept = *record("u-b");
  ASSERT_TRUE(kept.avatar);
  EXPECT_EQ(kept.avatar->r.sha256, std::string(64, 'd'));
  EXPECT_FALSE(kept.avatar->local);
  // One event for each of the three profiles, the first included, although its photo and token
  // were unchanged.
  EXPECT_EQ(events_named("contact"), 3u);
}

TEST_F(PayloadKindsTest, AStrangersProfileMakesARecordAndTheUsersOwnIsIgnored) {
  pl::Profile p;
  p.name = "Can";
  ASSERT_TRUE(handle(incoming::handle_profile, from("u-new"), p));
  // Sent with from_me set and the user's own id: no record of the user may come of it.
  ASSERT_TRUE(handle(incoming::handle_profile, from(me_.user_id, true), p));
  EXPECT_EQ(record("u-new")->name, "Can");
  EXPECT_FALSE(record("u-new")->trusted);
  EXPECT_FALSE(record(me_.user_id));
}

// --- pack -------------------------------------------------------------------

TEST_F(PayloadKindsTest, ASharedPackIsStoredAsAMessageWithinItsLimits) {
  // Gives the group rows their member list: u-b is in it, u-x is not.
  save(group_record(GROUP, {me_.user_id, "u-b"}));
  auto pack = [](std::string id, std::string to, std::size_t items, std::string name = "Kediler") {
    pl::Pack p;
    p.id = std::move(id);
    p.to = std::move(to);
    p.pack.id = "pk";
    p.pack.name = std::move(name);
    // The same reference repeated, since only the number of stickers counts here.
    p.pack.items.assign(items, file_ref("image/webp", 100));
    return p;
  };
  struct Case {
    const char* proves;
    std::string sender;
    bool from_me;
    pl::Pack payload;
    bool kept;
  };
  const Case cases[] = {
      {"120 stickers", "u-b", false, pack("p1", me_.user_id, 120), true},
      {"121 stickers", "u-b", false, pack("p2", me_.user_id, 121), false},
      {"a name of 121 characters", "u-b", false, pack("p3", me_.user_id, 1, std::string(121, 'n')), false},
      {"a group member", "u-b", false, pack("p4", GROUP, 1), true},
      {"not a group member", "u-x", false, pack("p5", GROUP, 1), false},
      {"the user's own chat with the user", me_.user_id, true, pack("p6", me_.user_id, 1), false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(handle(incoming::handle_pack, from(c.sender, c.from_me), c.payload)) << c.proves;
    auto m = store::load_message(store(), c.payload.id);
    ASSERT_TRUE(m);
    // The load must succeed in every row; whether it holds a message is the separate question that
    // tells a kept pack from an ignored one.
    EXPECT_EQ(m->has_value(), c.kept) << c.proves;
  }
  const auto first = *store::load_message(store(), "p1");
  EXPECT_EQ(first->kind, "pack");
  // The pack was addressed to the user, yet it is filed under the sender, whose chat it belongs
  // to.
  EXPECT_EQ(first->conv, "u-b");
  EXPECT_EQ(first->status, "received");
  // The body is the pack as JSON, and reading it back must give the same pack with its 120 items.
  EXPECT_EQ(proto::json::from_json<proto::StickerPackRef>(first->body).value(), cases[0].payload.pack);
  EXPECT_EQ((*store::load_message(store(), "p4"))->sender, "u-b");
}

// --- call -------------------------------------------------------------------

class CallTest : public PayloadKindsTest {
 protected:
  // Nobody may call except u-b, so u-b serves as the allowed caller and any other sender, u-d in
  // the tables, as the denied one. In the second group u-b is still listed but the user has left.
  void SetUp() override {
    settings([](store::Settings& s) {
      s.privacy.calls.who = "nobody";
      s.privacy.calls.allow = {"u-b"};
    });
    save(named_group(GROUP, {"u-b", me_.user_id}));
    store::Contact left = group_record(OTHER_GROUP, {"u-b", me_.user_id});
    left.group->left = true;
    save(left);
  }
  // Participants are named u-0, u-1 and so on. Their number is what matters: one is a caller alone
  // in the room, two make it a running room.
  static proto::Room room(std::size_t participants, std::optional<std::string> group = std::nullopt) {
    proto::Room r;
    for (std::size_t i = 0; i < participants; ++i) r.participants.push_back({"u-" + std::to_string(i), "d"});
    r.group = std::move(group);
    return r;
  }
  static proto::CallSignal offer(bool video, std::optional<proto::Room> r = std::nullopt) {
    return cs::Offer{"v=0", video, std::move(r)};
  }
  static proto::CallSignal invite(proto::Room r, bool video = false) { return cs::Invite{video, std::move(r)}; }
  static proto::CallSignal ice() { return cs::Ice{{"candidate"}}; }
  Result<> call(const incoming::EnvelopeContext& ctx, proto::CallSignal signal, std::string id = "c1") {
    return handle(incoming::handle_call, ctx, pl::Call{std::move(id), std::move(signal)});
  }
  calls::CallsState& calls() { return *account(*client_).calls; }
};

TEST_F(CallTest, WhatRingsWhatIsDeliveredAndWhatIsIgnored) {
  struct Case {
    const char* proves;
    std::string sender;
    std::int64_t age_ms;
    proto::CallSignal signal;
    bool delivered;
    std::optional<std::string> shown;
  };
  // At 60'000 ms an offer still rings, at 61'000 it is dropped. A room of two is delivered without
  // ringing even from u-d, whose plain offer is denied. An expected text means one notification
  // and its absence means none, so a row can be delivered and silent.
  const Case cases[] = {
      {"an offer 61 s old", "u-b", 61'000, offer(true), false, std::nullopt},
      {"an ice signal 30 s old", "u-b", 30'000, ice(), true, std::nullopt},
      {"an offer from an allowed caller rings", "u-b", 60'000, offer(true), true,
       "u-b | 📹 Gelen görüntülü arama"},
      {"a voice offer in a room of one rings", "u-b", 0, offer(false, room(1)), true, "u-b | 📞 Gelen sesli arama"},
      {"an offer into a running room", "u-d", 0, offer(true, room(2)), true, std::nullopt},
      {"a room of 17", "u-b", 0, offer(true, room(17)), false, std::nullopt},
      {"an invite for a group the user left", "u-b", 0, invite(room(2, OTHER_GROUP)), false, std::nullopt},
      {"an invite for a group the caller is not in", "u-d", 0, invite(room(2, GROUP)), false, std::nullopt},
      {"a group invite rings whatever the calls rule", "u-b", 0, invite(room(2, GROUP)), true,
       "Grup | u-b sesli görüşmesi başlattı"},
      {"a denied caller", "u-d", 0, offer(true), false, std::nullopt},
      {"an invite without a group from a denied caller", "u-d", 0, invite(room(1)), false, std::nullopt},
  };
  LineCapture lines(incoming::log());
  for (const auto& c : cases) {
    // Each case rings anew: a caller's ring before is over.
    clock_->advance(std::chrono::milliseconds(calls::RING_QUIET_MS));
    // The log and the notifications grow over the whole table, so each row is judged by what it
    // adds.
    const auto calls_before = events_named("call");
    const auto shown_before = notes_->shown.entries().size();
    ASSERT_TRUE(call(aged(c.sender, c.age_ms), c.signal)) << c.proves;
    EXPECT_EQ(events_named("call") - calls_before, c.delivered ? 1u : 0u) << c.proves;
    const auto shown = notes_->shown.entries();
    EXPECT_EQ(shown.size() - shown_before, c.shown ? 1u : 0u) << c.proves;
    if (c.shown && shown.size() > shown_before) {
      EXPECT_EQ(shown.back(), *c.shown) << c.proves;
    }
  }
  // Only the last two rows reach the calls rule and fail it. The other two from u-d are settled
  // elsewhere: one is delivered into a running room, one is ignored for the group the caller is
  // not in.
  EXPECT_EQ(lines.count("gizlilik: u-d arayamaz, reddedildi"), 2u);
}

TEST_F(CallTest, ARingBringsTheWindowForwardAndTheEventCarriesTheSignal) {
  auto window = std::make_shared<RecordingWindow>();
  // The window is put in place before the restart, and the client opened again afterwards, so the
  // one under test starts with it.
  main_window_ = window;
  restart();
  client_ = open("a");
  ASSERT_TRUE(call(from("u-b"), offer(true)));
  ASSERT_TRUE(call(from("u-b"), ice()));
  // Three steps for two signals: the offer brought the window forward, the ice signal added
  // nothing.
  EXPECT_EQ(window->steps.entries(), (std::vector<std::string>{"show", "restore", "attention"}));
  const auto all = events_->log.entries();
  // Searched from the end, so this is the latest call event, the one for the ice signal.
  auto it = std::find_if(all.rbegin(), all.rend(), [](const Event& e) { return e.name == "call"; });
  ASSERT_NE(it, all.rend());
  const std::string json = it->payload.value();
  for (const char* part : {R"("from":"u-b")", R"("device":"d-u-b")", R"("callId":"c1")", R"("signal":{)",
                           R"("fromMe":false)"})
    EXPECT_NE(json.find(part), std::string::npos) << part;
}

// A caller floods the user with offers under fresh call ids: every one goes
// to the call engine (which answers "busy" and counts them on one missed
// call), but only the first notifies, and only an idle user's window comes
// forward; a caller the "calls" rule refuses leaves no trace at all.
TEST_F(CallTest, AFloodOfOffersRingsOnceAndDuringACallNeverRaisesTheWindow) {
  auto window = std::make_shared<RecordingWindow>();
  main_window_ = window;
  restart();
  client_ = open("a");
  struct Case {
    const char* proves;
    std::string caller;
    bool in_call;
    std::size_t shown;
    std::vector<std::string> window_steps;
    std::size_t delivered;
  };
  const std::vector<std::string> forward = {"show", "restore", "attention"};
  // The flag is the process's: no other test may find it set.
  struct CallOff {
    ~CallOff() { calls::CALL_GOING_ON = false; }
  } call_off;
  const Case cases[] = {
      {"idle: the first ring raises the window, the other 49 are quiet", "u-b", false, 1, forward, 50},
      {"during a call: one notification, the window stays", "u-b", true, 1, {}, 50},
      {"a refused caller: nothing shown, delivered or stored", "u-d", false, 0, {}, 0},
  };
  for (const auto& c : cases) {
    // Lets the quiet time of the row before run out. Otherwise u-b's ring from the first row could
    // silence the first offer of the second.
    clock_->advance(std::chrono::milliseconds(calls::RING_QUIET_MS));
    calls::CALL_GOING_ON = c.in_call;
    const auto steps_before = window->steps.entries().size();
    const auto shown_before = notes_->shown.entries().size();
    const auto calls_before = events_named("call");
    // 50 offers at 28 ms apart span 1'400 ms. One notification in total means that the later 49
    // fall within the quiet time of the first, even though each has its own call id.
    for (int i = 0; i < 50; ++i) {
      clock_->advance(28ms);
      ASSERT_TRUE(call(from(c.caller), offer(false), "flood-" + std::to_string(i))) << c.proves;
    }
    EXPECT_EQ(notes_->shown.entries().size() - shown_before, c.shown) << c.proves;
    const auto steps = window->steps.entries();
    // Only the steps added by this row are compared: the recorder keeps those of earlier rows at
    // its front.
    EXPECT_EQ(std::vector<std::string>(steps.begin() + static_cast<std::ptrdiff_t>(steps_before), steps.end()),
              c.window_steps)
        << c.proves;
    EXPECT_EQ(events_named("call") - calls_before, c.delivered) << c.proves;
  }
  EXPECT_FALSE(*store::load_contact(store(), "u-d")) << "a refused caller gets no chat";
}

TEST_F(CallTest, ABackgroundAccountParksAtMost200AndStillAnnouncesARing) {
  // The account now counts as one in the background, so signals are parked until they are taken
  // rather than sent on as call events.
  client_->active = false;
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(call(from("u-b"), ice(), "c" + std::to_string(i)));
  // The 201st signal finds the list full, yet it must still be announced: the announcement does
  // not depend on a free place.
  ASSERT_TRUE(call(from("u-b"), offer(true), "ringing"));
  EXPECT_EQ(events_named("call"), 0u);
  EXPECT_EQ(events_->log.entries().back(), (Event{"account-ring", "\"a\""}));
  EXPECT_EQ(events_named("account-ring"), 1u);  // ice does not ring

  auto parked = calls::take_parked_calls(calls(), *client_);
  // 200 are left, with c0 still first, so a full list of fresh signals does not give up its oldest
  // to make room.
  ASSERT_EQ(parked.size(), 200u);
  EXPECT_EQ(parked.front().event.call_id, "c0");
  EXPECT_EQ(parked.front().received_at, now());
  // Taking the calls also empties the list, so none is handed out twice.
  EXPECT_TRUE(calls::take_parked_calls(calls(), *client_).empty());

  // A full list of stale calls makes room; what is 60 s old is never handed out.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(call(from("u-b"), ice(), "old"));
  // The 200 parked signals are now exactly 60 s old. That is enough for them to give way, and the
  // new one finds a place in a list that was full.
  clock_->advance(60s);
  ASSERT_TRUE(call(from("u-b"), ice(), "new"));
  parked = calls::take_parked_calls(calls(), *client_);
  ASSERT_EQ(parked.size(), 1u);
  EXPECT_EQ(parked.front().event.call_id, "new");
  // The same limit when taking: "new" is parked for 60 s, was already handed out, and a further
  // take finds nothing.
  clock_->advance(60s);
  EXPECT_TRUE(calls::take_parked_calls(calls(), *client_).empty());
}

}  // namespace
}  // namespace lumbrio::client::testing::payload_kinds_test
