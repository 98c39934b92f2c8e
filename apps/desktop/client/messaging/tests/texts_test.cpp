// The texts messaging writes: previews, timer lengths, user labels and the
// lines of system events, in both languages.
#include "apps/desktop/client/messaging/preview_text.h"
#include "apps/desktop/client/messaging/sys_event.h"
#include "apps/desktop/client/messaging/timer_text.h"
#include "apps/desktop/client/messaging/user_label.h"
#include "base/ui_text.h"

#include "apps/desktop/client/people/tests/offline_account.h"

namespace lumbrio::client::testing::texts_test {
namespace {

using messaging::SysEvent;

// Serves as the conversation id where a message has to count as a group message; "u-x" stands for
// a one-to-one chat.
const std::string GROUP = "g_0123456789abcdef0123456789abcdef";

// Sets the process-wide language for one test.
class Language {
 public:
  // The old value is read before the new one is set. Nested objects are destroyed in reverse
  // order, so each puts back what it found and the first value returns at the end.
  explicit Language(bool english) : before_(ENGLISH_UI.load()) { set_english_ui(english); }
  ~Language() { set_english_ui(before_); }

 private:
  bool before_;
};

// The file part has to be created before its name and type can be set. The name is the same for
// all cases, so "belge.pdf" in an expected text means the preview fell back to the file name.
store::ChatMessage with_file(std::string mime, std::string body = {}) {
  store::ChatMessage m;
  m.kind = "file";
  m.body = std::move(body);
  m.file.emplace();
  m.file->r.name = "belge.pdf";
  m.file->r.mime = std::move(mime);
  return m;
}

TEST(PreviewText, MediaPreviewInBothLanguages) {
  struct Case {
    std::string what;
    store::ChatMessage m;
    std::string tr, en;
  };
  std::vector<Case> cases;
  // Takes the message by value, so a block can change its `m` after one case and add it again
  // without touching the case already stored.
  auto add = [&](std::string what, store::ChatMessage m, std::string tr, std::string en) {
    cases.push_back({std::move(what), std::move(m), std::move(tr), std::move(en)});
  };
  {
    // Both flags are set on purpose: the result shows which check comes first.
    auto m = with_file("audio/ogg");
    m.file->r.voice = true;
    m.once = true;
    add("view-once comes first, even for a voice message", m, "1️⃣ Tek gösterimlik fotoğraf", "1️⃣ View-once photo");
  }
  {
    store::ChatMessage m;
    m.kind = "pack";
    m.body = R"({"id":"p1","name":"Kediler","items":[]})";
    add("a sticker pack by its name", m, "🎨 Çıkartma paketi: Kediler", "🎨 Sticker pack: Kediler");
    // An unreadable pack keeps its label and loses only the name; the raw body must not reach the
    // chat list.
    m.body = "bozuk";
    add("a pack body that does not parse", m, "🎨 Çıkartma paketi: ", "🎨 Sticker pack: ");
  }
  {
    store::ChatMessage m;
    // The outer spaces stay here, unlike in a photo's caption further down.
    m.body = " selam ";
    add("a text is its body unchanged", m, " selam ", " selam ");
  }
  {
    // The type begins with "image/" like the photos below, so the sticker flag has to win over the
    // type.
    auto m = with_file("image/webp");
    m.file->r.sticker = true;
    add("a sticker", m, "🎨 Çıkartma", "🎨 Sticker");
  }
  // The caption "komik" is dropped, while a photo would show it.
  add("a GIF, caption or not", with_file("image/gif", "komik"), "🎞️ GIF", "🎞️ GIF");
  {
    auto m = with_file("image/gif");
    m.file->r.voice = true;
    add("the exact GIF type comes before voice", m, "🎞️ GIF", "🎞️ GIF");
  }
  {
    auto m = with_file("audio/ogg");
    m.file->r.voice = true;
    // 65,400 ms are 65 whole seconds, so 1 minute and 5 seconds; the remaining 400 ms are dropped
    // and the seconds padded to two digits.
    m.file->r.duration_ms = 65'400;
    add("a voice message with its length", m, "🎤 Sesli mesaj (1:05)", "🎤 Voice message (1:05)");
    // A missing length counts as zero and doesn't remove the brackets.
    m.file->r.duration_ms.reset();
    add("a voice message without a length", m, "🎤 Sesli mesaj (0:00)", "🎤 Voice message (0:00)");
  }
  add("a photo with a caption, trimmed", with_file("image/jpeg", "  deniz  "), "📷 deniz", "📷 deniz");
  // Trimming leaves nothing, and the plain label takes the caption's place.
  add("a photo whose caption is only spaces", with_file("image/png", "   "), "📷 Fotoğraf", "📷 Photo");
  add("a video by its file name", with_file("video/mp4"), "🎬 belge.pdf", "🎬 belge.pdf");
  add("an audio file by its file name", with_file("audio/mpeg"), "🎵 belge.pdf", "🎵 belge.pdf");
  add("any other file", with_file("application/pdf"), "📎 belge.pdf", "📎 belge.pdf");
  // "image" lacks the slash of "image/", so it must be handled as any other file, without reading
  // past its end.
  add("a type shorter than six bytes", with_file("image"), "📎 belge.pdf", "📎 belge.pdf");
  for (const auto& c : cases) {
    EXPECT_EQ(messaging::media_preview_text(c.m, false), c.tr) << c.what;
    EXPECT_EQ(messaging::media_preview_text(c.m, true), c.en) << c.what;
  }
}

TEST(PreviewText, BodyPreviewFollowsTheLanguageFlag) {
  store::ChatMessage poll;
  poll.body = "Nereye?";
  poll.x = proto::TextExtra{.mentions = {}, .preview = std::nullopt, .poll = proto::Poll{{"a", "b"}, false},
                            .plan = std::nullopt};
  // Copied from the poll and then stripped of it, so the plan is the only extra and the body stays
  // the same.
  store::ChatMessage plan = poll;
  plan.x->poll.reset();
  plan.x->plan = proto::CallPlan{5, false};
  // Still carries its poll, which shows that deletion is checked before the extras.
  store::ChatMessage deleted_poll = poll;
  deleted_poll.deleted = true;
  {
    // The flag is process-wide, so the block ends the Turkish part before English is set below.
    Language tr(false);
    EXPECT_EQ(messaging::body_preview(poll), "📊 Nereye?");
    EXPECT_EQ(messaging::body_preview(plan), "📅 Nereye?");
    EXPECT_EQ(messaging::body_preview(deleted_poll), "🚫 Bu mesaj silindi");
    EXPECT_EQ(messaging::body_preview(with_file("image/png")), "📷 Fotoğraf");
  }
  Language en(true);
  EXPECT_EQ(messaging::body_preview(deleted_poll), "🚫 This message was deleted");
  EXPECT_EQ(messaging::body_preview(with_file("image/png")), "📷 Photo");
}

TEST(TimerText, WholeDaysHoursOrMinutes) {
  struct Case {
    std::uint32_t secs;
    std::string tr, en;
  };
  // The largest unit that divides the seconds evenly is used, and minutes take whatever is left:
  // 7,200 is no whole day but 2 whole hours, while 90 is neither and gives 90 / 60 = 1 minute.
  // Zero divides evenly by a day and so reads as days. In English only exactly one day goes
  // without the "s".
  for (const Case& c : std::vector<Case>{{0, "0 gün", "0 days"},
                                         {86'400, "1 gün", "1 day"},
                                         {172'800, "2 gün", "2 days"},
                                         {7'200, "2 saat", "2 hr"},
                                         {3'600, "1 saat", "1 hr"},
                                         {90, "1 dk", "1 min"},
                                         {300, "5 dk", "5 min"},
                                         {59, "0 dk", "0 min"}}) {
    EXPECT_EQ(messaging::timer_text(c.secs, false), c.tr) << c.secs;
    EXPECT_EQ(messaging::timer_text(c.secs, true), c.en) << c.secs;
  }
}

TEST(SysEvent, WritesOnlyWhatIsPresentAndReadsBothForms) {
  // Fields that were never set must not appear in the text, not even as null or an empty list.
  SysEvent bare{.t = "left", .by = "u-x"};
  EXPECT_EQ(bare.serialize(), R"({"t":"left","by":"u-x"})");
  // False and zero are values, not absence: `send` and `secs` have to be written although both
  // would test as false.
  SysEvent full{.t = "muted", .by = "u-x", .users = {"u-y"}, .name = "n", .send = false, .edit = true, .secs = 0,
                .until = 9};
  EXPECT_EQ(full.serialize(),
            R"({"t":"muted","by":"u-x","users":["u-y"],"name":"n","send":false,"edit":true,"secs":0,"until":9})");
  EXPECT_EQ(SysEvent::parse(full.serialize()), full);
  // The array form goes by position: kind, author, users, name, send, edit, secs, until.
  EXPECT_EQ(SysEvent::parse(R"(["muted","u-x",["u-y"],"n",false,true,0,9])"), full);
  // Null at any optional position means not set, and for the users an empty list.
  EXPECT_EQ(SysEvent::parse(R"(["left","u-x",null,null,null,null,null,null])"), bare);
  EXPECT_EQ(SysEvent::parse("{\"t\":\"left\",\"by\":\"u-x\",\"extra\":1}  \n"), bare) << "unknown keys, trailing space";
  // Kind and author are required, text after the object is refused, and so is a ninth array
  // element.
  for (const char* bad : {R"({"t":"left"})", R"({"by":"u-x"})", R"({"t":"left","by":"u-x"} x)", "nope",
                          R"(["left","u-x",[],null,null,null,null,null,1])"})
    EXPECT_FALSE(SysEvent::parse(bad)) << bad;
}

// Labels as a stand-in for the store: the user is "Sen" / "You", others "L(id)".
std::string sys_text(const SysEvent& e, bool english) {
  const messaging::LabelOf label = [english](std::string_view id) {
    if (id == "me") return std::string(english ? "You" : "Sen");
    return "L(" + std::string(id) + ")";
  };
  // "me" is passed as the user's own id, so it decides both the label and whether an event counts
  // as the user's own or as being about the user.
  return messaging::sys_event_text(e, "me", label, english);
}

TEST(SysEventText, EveryKindInBothLanguages) {
  struct Case {
    SysEvent e;
    std::string tr, en;
  };
  const std::vector<std::string> two = {"a", "b"};
  // For one kind the order of the rows in SYS_TEXTS decides. "promoted" by "me" with "me" among
  // the users hits the about_me row first and reads "You made you an admin", while "added" tries
  // the user's own row first and lists "You" among the names. A timer without seconds counts as
  // off, just like zero. Settings name sending before editing, joined by a comma; with neither
  // set, nothing follows the colon.
  const std::vector<Case> cases = {
      {{.t = "created", .by = "me"}, "Grubu oluşturdun", "You created the group"},
      {{.t = "created", .by = "x"}, "L(x) grubu oluşturdu", "L(x) created the group"},
      {{.t = "added", .by = "me", .users = {"a", "me"}}, "Gruba ekledin: L(a), Sen", "You added: L(a), You"},
      {{.t = "added", .by = "x", .users = {"a", "me"}}, "L(x) seni gruba ekledi", "L(x) added you to the group"},
      {{.t = "added", .by = "x", .users = two}, "L(x) gruba ekledi: L(a), L(b)", "L(x) added: L(a), L(b)"},
      {{.t = "removed", .by = "me", .users = two}, "Gruptan çıkardın: L(a), L(b)", "You removed: L(a), L(b)"},
      {{.t = "removed", .by = "x", .users = {"me"}}, "L(x) seni gruptan çıkardı", "L(x) removed you from the group"},
      {{.t = "removed", .by = "x", .users = {"a"}}, "L(x) gruptan çıkardı: L(a)", "L(x) removed: L(a)"},
      {{.t = "left", .by = "me"}, "Gruptan ayrıldın", "You left the group"},
      {{.t = "left", .by = "x"}, "L(x) gruptan ayrıldı", "L(x) left the group"},
      {{.t = "renamed", .by = "me", .name = "Aile"}, "Grup adını “Aile” yaptın", "You changed the group name to “Aile”"},
      {{.t = "renamed", .by = "x"}, "L(x) grup adını “” yaptı", "L(x) changed the group name to “”"},
      {{.t = "about", .by = "me"}, "Grup açıklamasını değiştirdin", "You changed the group description"},
      {{.t = "about", .by = "x"}, "L(x) grup açıklamasını değiştirdi", "L(x) changed the group description"},
      {{.t = "avatar", .by = "me"}, "Grup fotoğrafını değiştirdin", "You changed the group photo"},
      {{.t = "avatar", .by = "x"}, "L(x) grup fotoğrafını değiştirdi", "L(x) changed the group photo"},
      {{.t = "promoted", .by = "me", .users = {"me"}}, "Sen seni yönetici yaptı", "You made you an admin"},
      {{.t = "promoted", .by = "me", .users = {"a"}}, "Yönetici yaptın: L(a)", "You made an admin: L(a)"},
      {{.t = "promoted", .by = "x", .users = {"a"}}, "L(x) yönetici yaptı: L(a)", "L(x) made an admin: L(a)"},
      {{.t = "demoted", .by = "x", .users = {"me"}}, "L(x) seni yöneticilikten aldı", "L(x) removed you as admin"},
      {{.t = "demoted", .by = "me", .users = {"a"}}, "Yöneticilikten aldın: L(a)", "You removed as admin: L(a)"},
      {{.t = "demoted", .by = "x", .users = {"a"}}, "L(x) yöneticilikten aldı: L(a)", "L(x) removed as admin: L(a)"},
      {{.t = "timer", .by = "me", .secs = 3600}, "Kaybolan mesajları açtın: 1 saat",
       "You turned on disappearing messages: 1 hr"},
      {{.t = "timer", .by = "x", .secs = 86400}, "L(x) kaybolan mesajları açtı: 1 gün",
       "L(x) turned on disappearing messages: 1 day"},
      {{.t = "timer", .by = "me", .secs = 0}, "Kaybolan mesajları kapattın", "You turned off disappearing messages"},
      {{.t = "timer", .by = "x"}, "L(x) kaybolan mesajları kapattı", "L(x) turned off disappearing messages"},
      {{.t = "settings", .by = "x", .send = true}, "L(x): artık yalnızca yöneticiler mesaj gönderebilir",
       "L(x): now only admins can send messages"},
      {{.t = "settings", .by = "me", .send = false, .edit = true},
       "Grup ayarını değiştirdin: artık herkes mesaj gönderebilir, artık yalnızca yöneticiler grup bilgilerini "
       "düzenleyebilir",
       "You changed the group settings: now everyone can send messages, now only admins can edit group info"},
      {{.t = "settings", .by = "me"}, "Grup ayarını değiştirdin: ", "You changed the group settings: "},
  };
  // The serialized event names the failing row, since the table has no titles.
  for (const auto& c : cases) {
    EXPECT_EQ(sys_text(c.e, false), c.tr) << c.e.serialize();
    EXPECT_EQ(sys_text(c.e, true), c.en) << c.e.serialize();
  }
  // SYS_TEXTS has no row for these kinds. They give an empty line, not an error, and this includes
  // words nobody defined.
  for (const char* kind : {"rights", "muted", "unmuted", "banned", "unbanned", "rules", "pinned", "unpinned",
                           "channels", "invite", "refused", "whatever"})
    EXPECT_EQ(sys_text({.t = kind, .by = "x", .users = {"a"}, .name = "n"}, false), "") << kind;
}

TEST(SysEventText, SettingsLines) {
  // The phrase goes into the placeholder as it is; the flag alone picks between admins and
  // everyone.
  EXPECT_EQ(messaging::group_setting_text_tr(true, "x"), "artık yalnızca yöneticiler x");
  EXPECT_EQ(messaging::group_setting_text_tr(false, "x"), "artık herkes x");
  EXPECT_EQ(messaging::group_setting_text_en(true, "x"), "now only admins can x");
  EXPECT_EQ(messaging::group_setting_text_en(false, "x"), "now everyone can x");
}

class LabelsTest : public OfflineAccountTest {
 protected:
  // Built in memory and never saved: preview_text works from the message handed to it and needs
  // the store only for names.
  store::ChatMessage incoming(std::string conv, std::optional<std::string> sender) {
    store::ChatMessage m;
    m.id = "m";
    m.conv = std::move(conv);
    m.body = "selam";
    m.sender = std::move(sender);
    return m;
  }
};

TEST_F(LabelsTest, UserLabels) {
  store::Contact named;
  named.user_id = "u-x";
  named.username = "ayse";
  save(named);
  Language tr(false);
  // The user's own id is recognised without a saved contact. Others go by "@" and the username,
  // and a person with no contact by the bare id.
  EXPECT_EQ(messaging::user_label(*client_, me()), "Sen");
  EXPECT_EQ(messaging::user_label(*client_, "u-x"), "@ayse");
  EXPECT_EQ(messaging::user_label(*client_, "u-z"), "u-z");
  Language en(true);
  EXPECT_EQ(messaging::user_label(*client_, me()), "You");
}

TEST_F(LabelsTest, GroupMessagesOfOthersNameTheirAuthor) {
  store::Contact named;
  named.user_id = "u-x";
  named.name = "Ayşe";
  // Set next to a name to show that the nickname wins as the author's label.
  named.nickname = "Ayşe Abla";
  save(named);
  Language tr(false);
  EXPECT_EQ(messaging::preview_text(*client_, incoming(GROUP, "u-x")), "Ayşe Abla: selam");
  EXPECT_EQ(messaging::preview_text(*client_, incoming(GROUP, "u-z")), "u-z: selam");
  auto own = incoming(GROUP, std::nullopt);
  // An own message in a group gets no author in front, and neither does a deleted one below,
  // although that one has a sender.
  own.from_me = true;
  EXPECT_EQ(messaging::preview_text(*client_, own), "selam");
  auto deleted = incoming(GROUP, "u-x");
  deleted.deleted = true;
  EXPECT_EQ(messaging::preview_text(*client_, deleted), "🚫 Bu mesaj silindi");
  EXPECT_EQ(messaging::preview_text(*client_, incoming("u-x", "u-x")), "selam") << "one-to-one";
}

TEST_F(LabelsTest, SystemMessagesShowTheirEventLine) {
  store::ChatMessage m = incoming(GROUP, std::nullopt);
  m.kind = "system";
  // The event travels in the body as JSON. The user is the one added, so the line speaks to the
  // user and doesn't list names.
  m.body = SysEvent{.t = "added", .by = "u-z", .users = {me()}}.serialize();
  Language tr(false);
  EXPECT_EQ(messaging::preview_text(*client_, m), "u-z seni gruba ekledi");
  // A body that doesn't parse gives an empty preview, so raw JSON never shows in the chat list.
  m.body = "{";
  EXPECT_EQ(messaging::preview_text(*client_, m), "");
}

}  // namespace
}  // namespace lumbrio::client::testing::texts_test
