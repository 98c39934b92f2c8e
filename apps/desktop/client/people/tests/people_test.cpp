// Privacy rules over the settings record, and the contact view.
#include "apps/desktop/client/people/account_settings.h"
#include "apps/desktop/client/people/contact_view.h"
#include "apps/desktop/client/people/people_log.h"
#include "apps/desktop/client/people/privacy.h"

#include "apps/desktop/client/people/tests/offline_account.h"
#include "apps/desktop/store/sqlite.h"

namespace lumbrio::client::testing {
namespace {

using store::PrivacyRule;

class PrivacyTest : public OfflineAccountTest {
 protected:
  // Writes the whole settings record, so each call replaces the one before it and the rules not
  // given return to their defaults.
  void set_rules(const store::PrivacyRule& messages, const store::PrivacyRule& groups) {
    store::Settings s;
    s.privacy.messages = messages;
    s.privacy.groups = groups;
    ASSERT_TRUE(store::kv_put(store(), store::kv_keys::SETTINGS, s));
  }
  // For a group, an empty group part is enough: is_contact looks only at whether there is one.
  void save_peer(const std::string& id, bool trusted, bool blocked = false, bool group = false) {
    store::Contact c;
    c.user_id = id;
    c.trusted = trusted;
    c.blocked = blocked;
    if (group) c.group.emplace();
    save(c);
  }
};

// Each row stores its rule for "messages" and asks about one user. "stranger" has no record on
// purpose, so the "contacts" rows cover a missing record as well as a blocked, an untrusted and a
// group one.
TEST_F(PrivacyTest, RulesForEachKindOfUser) {
  save_peer("friend", true);
  save_peer("blocked", true, true);
  save_peer("untrusted", false);
  save_peer("g_0123456789abcdef0123456789abcdef", true, false, true);
  struct Case {
    std::string what;
    PrivacyRule rule;
    std::string user;
    bool allowed;
  };
  // The values are who, allow and deny, in that order; the rows below rely on it.
  const PrivacyRule contacts{"contacts", {}, {}};
  const std::vector<Case> cases = {
      {"everyone by default", {}, "stranger", true},
      {"any other word admits everyone", {"herkes", {}, {}}, "stranger", true},
      {"nobody", {"nobody", {}, {}}, "friend", false},
      {"nobody but the allowed", {"nobody", {"stranger"}, {}}, "stranger", true},
      {"deny beats allow", {"", {"friend"}, {"friend"}}, "friend", false},
      {"deny under everyone", {"", {}, {"stranger"}}, "stranger", false},
      {"contacts: a trusted peer", contacts, "friend", true},
      {"contacts: a stranger", contacts, "stranger", false},
      {"contacts: blocked", contacts, "blocked", false},
      {"contacts: not trusted", contacts, "untrusted", false},
      {"contacts: a group record", contacts, "g_0123456789abcdef0123456789abcdef", false},
  };
  for (const auto& c : cases) {
    // The groups rule stays at its default, so the answer can come only from the messages rule
    // under test.
    set_rules(c.rule, {});
    EXPECT_EQ(people::privacy_allows(*client_, "messages", c.user), c.allowed) << c.what;
  }
}

TEST_F(PrivacyTest, UnknownCategoriesTakeTheGroupsRule) {
  // The two rules differ on purpose: messages admits everyone and groups nobody, so a refusal for
  // the names below shows that they took the groups rule.
  set_rules({}, {"nobody", {}, {}});
  EXPECT_TRUE(people::privacy_allows(*client_, "messages", "x"));
  for (const char* category : {"groups", "stories", ""})
    EXPECT_FALSE(people::privacy_allows(*client_, category, "x")) << category;
}

TEST_F(PrivacyTest, UnreadableSettingsAreRestrictive) {
  save_peer("friend", true);
  // Nothing has been stored yet, so this separates a missing record, which gives the open
  // defaults, from the unreadable one below, which must not.
  EXPECT_TRUE(people::privacy_allows(*client_, "messages", "stranger")) << "no record: the defaults";
  // Stores rules that admit everyone, so the refusal further down comes from the damaged value and
  // not from the rules themselves.
  set_rules({}, {});
  {
    // A value that no longer opens, as after tampering.
    auto locked = store().lock();
    // The row stays and only its value is replaced, so the read finds a record it can't open. The
    // inner block ends right after, which releases the store before the checks below use it.
    ASSERT_TRUE(locked.conn().exec("UPDATE kv SET v = zeroblob(40) WHERE k = 'settings'"));
  }
  // Set up before the reads, because the warning checked at the end is logged while they run.
  LineCapture lines(people::log());
  EXPECT_FALSE(people::privacy_allows(*client_, "messages", "stranger"));
  // The fallback narrows to contacts and does not shut everyone out: "friend" is saved as trusted
  // and not blocked, so they still pass.
  EXPECT_TRUE(people::privacy_allows(*client_, "messages", "friend"));
  const store::Settings s = people::account_settings(*client_);
  EXPECT_FALSE(s.read_receipts);
  EXPECT_FALSE(s.share_presence);
  EXPECT_FALSE(s.notify_preview);
  // Notifications stay on even in the fallback; only their preview is turned off.
  EXPECT_TRUE(s.notifications);
  EXPECT_EQ(s.privacy.photo.who, "contacts");
  EXPECT_TRUE(lines.holds("ayarlar okunamadı: "));
}

TEST(ContactView, OneToOneWritesNullsAndNoGroup) {
  store::Contact c;
  c.user_id = "u-x";
  c.name = "Ayşe";
  c.nickname = "Abla";
  c.unread_ids = {"m1", "m2"};
  c.last_ts = 7;
  // The whole text is compared, so the order of the keys counts too. The nickname takes the place
  // of the name while "profileName" keeps the original, and the two unread ids appear as the count
  // 2.
  EXPECT_EQ(people::contact_view_json(c),
            R"({"userId":"u-x","username":null,"name":"Abla","profileName":"Ayşe","nickname":"Abla",)"
            R"("lastBody":null,"lastTs":7,"lastFromMe":false,"unread":2,"verified":false,"keysChanged":false,)"
            R"("pinnedAt":0,"archived":false,"mutedUntil":0,"blocked":false,"markedUnread":false,)"
            R"("mentioned":false,"about":null,"avatarVer":null,"group":null,"disappear":0})");
}

// The version is the photo's sha256, given only when the record's own attachment is marked local.
// In the third row the group's state has a photo but the record has none, so the answer is null.
TEST(ContactView, NamesAPhotoVersionOnlyOnceItsFileIsHere) {
  proto::FileRef photo;
  photo.sha256 = std::string(64, 'a');
  struct Row {
    std::optional<store::Attachment> avatar;
    bool group_photo;
    std::optional<std::string> version;
    const char* proves;
  };
  const Row rows[] = {
      {store::Attachment{photo, true}, false, photo.sha256, "a downloaded photo"},
      {store::Attachment{photo, false}, false, std::nullopt, "a photo still to download"},
      {std::nullopt, true, std::nullopt, "a group photo the record did not take"},
  };
  for (const auto& row : rows) {
    store::Contact c;
    c.user_id = "u-x";
    c.avatar = row.avatar;
    if (row.group_photo) {
      c.group.emplace();
      c.group->state.avatar = photo;
    }
    const std::string json = people::contact_view_json(c);
    // The key is part of the searched text, so a hash or a null elsewhere in the JSON can't
    // satisfy the check.
    const std::string want = row.version ? R"("avatarVer":")" + *row.version + '"' : R"("avatarVer":null)";
    EXPECT_NE(json.find(want), std::string::npos) << row.proves << ": " << json;
  }
}

TEST(ContactView, GroupPartKeepsTheModelsKeys) {
  store::Contact c;
  c.user_id = "g_0123456789abcdef0123456789abcdef";
  c.name = "Ekip";
  c.disappear = 3600;
  c.group.emplace();
  auto& s = c.group->state;
  s.name = "Ekip";
  s.about = "iş";
  s.created_by = "u-x";
  // The two members differ so that optional keys show: the first has a title and muted_until 0,
  // which is left out, the second has no title and muted_until 99, which is written.
  proto::GroupMember admin{.user = "u-x", .admin = true, .rights = std::nullopt, .title = "Kurucu", .muted_until = 0};
  proto::GroupMember muted{.user = "u-y", .admin = false, .rights = std::nullopt, .title = std::nullopt,
                           .muted_until = 99};
  s.members = {admin, muted};
  c.group->requests = {{"u-z", 5}};
  const std::string json = people::contact_view_json(c);
  EXPECT_NE(json.find(R"("name":"Ekip","profileName":"Ekip")"), std::string::npos) << json;
  // One unbroken piece from "about" to the closing brace, so an added, missing or moved key within
  // it fails the test. The about text comes from the group's state, as the record's own is never
  // set.
  EXPECT_NE(json.find(R"("about":"iş","avatarVer":null,"group":{"members":[{"user":"u-x","admin":true,)"
                      R"("title":"Kurucu"},{"user":"u-y","admin":false,"muted_until":99}],"onlyAdminsSend":false,)"
                      R"("onlyAdminsEdit":false,"createdBy":"u-x","left":false,"rules":null,"rulesPinned":false,)"
                      R"("pins":[],"channels":[],"invite":null,"public":false,"banned":[],)"
                      R"("requests":[{"user":"u-z","ts":5}]},"disappear":3600})"),
            std::string::npos)
      << json;
}

}  // namespace
}  // namespace lumbrio::client::testing
