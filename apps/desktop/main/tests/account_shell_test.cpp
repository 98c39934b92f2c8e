// Notifications of accounts and the main window's close, over real account
// stores and the test host's recording shell.
#include "apps/desktop/main/account_shell.h"

#include "apps/desktop/accounts/tests/accounts_fixture.h"
#include "apps/desktop/main/background.h"
#include "apps/desktop/main/main_log.h"
#include "apps/desktop/store/kv.h"
#include "base/ui_text.h"
#include "tests/headless/recording_shell.h"

#include <gmock/gmock.h>

namespace lumbrio::desktop {
namespace {

using headless::RecordingShell;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Two accounts with real stores, p1 active and p2 in the background, over a shell that writes down
// its calls as text. The tests compare that list, so both the order of the calls and the absence
// of further ones are checked.
class AccountShellTest : public accounts::testing::AccountsTest {
 protected:
  void SetUp() override {
    accounts_state_ = make({"p1", "p2"}, "p1");
    // Exactly one client is marked active, the one `make` was told to start with; the tests rely
    // on p2 being the account that gets named in titles.
    for (const auto& a : accounts_state_->clients()) accounts::set_client_active(a->client, a->client->profile == "p1");
    shell_.open_main_window(true, "Lumbrio", [] { return false; });
    // Drops the opening call from the record but not the window itself: later tests still see
    // attention requested, which needs a visible window.
    shell_.clear();
  }
  // The lock flag and the interface language outlive the fixture, so a test that changed them
  // would otherwise alter the texts the next one sees.
  void TearDown() override {
    APP_LOCKED = false;
    set_english_ui(false);
  }

  // Throws for an unknown profile, since there is no account to refer to. The reference is into
  // `accounts_state_` and lives no longer than that.
  client::Client& account(const std::string& profile) {
    for (const auto& a : accounts_state_->clients()) {
      if (a->client->profile == profile) return *a->client;
    }
    throw std::logic_error("no such profile");
  }
  // Starts from the defaults on each call, so changes made by an earlier call are not kept. A
  // failed write ends only this helper and marks the test as failed.
  void put_settings(const std::string& profile, auto change) {
    auto settings = store::Settings::defaults();
    change(settings);
    ASSERT_TRUE(store::kv_put(*account(profile).store, store::kv_keys::SETTINGS, settings));
  }

  std::unique_ptr<accounts::Accounts> accounts_state_;
  RecordingShell shell_;
};

// A notification is held back only when the window exists, is known to be focused and is not known
// to be minimised. Attention follows a shown notification only when the window is visible, and a
// minimised window still counts as visible here.
TEST_F(AccountShellTest, StaysQuietWhileTheUserLooksAtTheWindowAndAsksForAttentionOnlyWhenItIsVisible) {
  const struct {
    const char* proves;
    // The values in the rows are exists, visible, focused, minimised: `{true, true, std::nullopt,
    // false}` is a visible window whose focus could not be told, and doubt about the focus means
    // notifying.
    WindowState window;
    std::vector<std::string> calls;
  } rows[] = {
      {"focused and not minimised: nothing", {true, true, true, false}, {}},
      {"focused, minimised state unknown: nothing", {true, true, true, std::nullopt}, {}},
      {"focused but minimised: shown", {true, true, true, true}, {"notification Ayşe | merhaba", "attention informational"}},
      {"behind another program: both", {true, true, false, false}, {"notification Ayşe | merhaba", "attention informational"}},
      {"focus unknown: shown", {true, true, std::nullopt, false}, {"notification Ayşe | merhaba", "attention informational"}},
      {"hidden in the tray: no attention", {true, false, false, false}, {"notification Ayşe | merhaba"}},
      {"no window at all", {false, false, true, false}, {"notification Ayşe | merhaba"}},
  };
  for (const auto& r : rows) {
    shell_.clear();
    shell_.set_window(r.window);
    notify_for_account(shell_, account("p1"), "Ayşe", "merhaba");
    EXPECT_EQ(shell_.calls(), r.calls) << r.proves;
  }
}

// The name is read at the time of each notification: p2 appears by its profile id until "Ali" is
// stored. The active account p1 gets no suffix.
TEST_F(AccountShellTest, ABackgroundAccountIsNamedInTheTitle) {
  notify_for_account(shell_, account("p2"), "Ayşe", "merhaba");
  // An empty stored name counts as no name, so the title falls back to "p2" and does not end in a
  // bare separator.
  ASSERT_TRUE(store::kv_set_string(*account("p2").store, store::kv_keys::NAME, ""));
  notify_for_account(shell_, account("p2"), "Ayşe", "b");
  ASSERT_TRUE(store::kv_set_string(*account("p2").store, store::kv_keys::NAME, "Ali"));
  notify_for_account(shell_, account("p2"), "Ayşe", "c");
  notify_for_account(shell_, account("p1"), "Ayşe", "d");
  EXPECT_THAT(shell_.calls(),
              ElementsAre("notification Ayşe · p2 | merhaba", "attention informational", "notification Ayşe · p2 | b",
                          "attention informational", "notification Ayşe · Ali | c", "attention informational",
                          "notification Ayşe | d", "attention informational"));
}

// Whatever the account and whatever the notification is about, a locked
// window's notifications name no one (neither the sender nor the account)
// and show nothing of the content; unlocked, they are as they were.
TEST_F(AccountShellTest, WhileLockedEveryNotificationTellsOnlyItsKind) {
  // Gives the background account a name that could leak; without it the rows for p2 would not
  // prove that the name is left out.
  ASSERT_TRUE(store::kv_set_string(*account("p2").store, store::kv_keys::NAME, "Ali"));
  const struct {
    const char* proves;
    const char* profile;
    const char* title;
    const char* body;
    client::NoticeKind kind;
    bool english;
    const char* shown;
  } rows[] = {
      {"a message", "p1", "Bora", "yarın görüşelim", client::NoticeKind::message, false, "Lumbrio | Yeni mesaj"},
      {"a call", "p1", "Robin", "📞 Gelen sesli arama", client::NoticeKind::call, false, "Lumbrio | Gelen arama"},
      {"a reminder's text", "p1", "⏰ Hatırlatma", "ilacını al", client::NoticeKind::message, false,
       "Lumbrio | Yeni mesaj"},
      {"a join request names the requester", "p1", "Kitap kulübü", "Deniz gruba katılmak istiyor",
       client::NoticeKind::message, false, "Lumbrio | Yeni mesaj"},
      {"a background account's name stays out too", "p2", "Robin", "📹 Gelen görüntülü arama",
       client::NoticeKind::call, false, "Lumbrio | Gelen arama"},
      {"in English, a message", "p2", "Bora", "see you", client::NoticeKind::message, true, "Lumbrio | New message"},
      {"in English, a call", "p1", "Robin", "📞 Incoming voice call", client::NoticeKind::call, true,
       "Lumbrio | Incoming call"},
  };
  // The lock stays on for the whole table while the language changes from row to row, so the
  // generic text is chosen when the notification is made.
  APP_LOCKED = true;
  for (const auto& r : rows) {
    shell_.clear();
    set_english_ui(r.english);
    notify_for_account(shell_, account(r.profile), r.title, r.body, r.kind);
    EXPECT_THAT(shell_.calls(), ElementsAre(std::string("notification ") + r.shown, "attention informational"))
        << r.proves;
  }
  // The same account notifies again once unlocked, and "Ali" and the full text are back. The
  // interface is still English from the last row, yet the Turkish body passes unchanged.
  APP_LOCKED = false;
  shell_.clear();
  notify_for_account(shell_, account("p2"), "Robin", "📞 Gelen sesli arama", client::NoticeKind::call);
  EXPECT_THAT(shell_.calls(), ElementsAre("notification Robin · Ali | 📞 Gelen sesli arama", "attention informational"));
}

// The switch belongs to the account's own settings, so it is turned off in each store before that
// account notifies.
TEST_F(AccountShellTest, NotificationsSwitchedOffShowNothingActiveOrNot) {
  for (const char* profile : {"p1", "p2"}) {
    put_settings(profile, [](store::Settings& s) { s.notifications = false; });
    notify_for_account(shell_, account(profile), "Ayşe", "merhaba");
  }
  EXPECT_THAT(shell_.calls(), IsEmpty());
}

TEST_F(AccountShellTest, AFailedNotificationIsLoggedAndAttentionStillFollows) {
  // The capture has to exist before the notification is tried, as the failure can be seen only in
  // the log: the shell still records the attempt, and the attention request after it.
  client::testing::LineCapture logs(log());
  shell_.fail_notifications("servis yok");
  notify_for_account(shell_, account("p1"), "Ayşe", "merhaba");
  EXPECT_THAT(shell_.calls(), ElementsAre("notification Ayşe | merhaba", "attention informational"));
  EXPECT_TRUE(logs.holds("bildirim gösterilemedi: servis yok"));
}

// The notice is remembered in the store of the active account. The first close on p1 hides the
// window and notifies, the second only hides it, and after the switch p2's untouched store brings
// the notice once more, now in English.
TEST_F(AccountShellTest, ClosingHidesToTheTrayWithOneNoticePerAccountStore) {
  EXPECT_TRUE(keep_in_background(shell_, *accounts_state_));
  EXPECT_TRUE(keep_in_background(shell_, *accounts_state_));
  ASSERT_TRUE(accounts_state_->switch_to("p2"));
  set_english_ui(true);
  EXPECT_TRUE(keep_in_background(shell_, *accounts_state_));
  EXPECT_THAT(shell_.calls(),
              ElementsAre("hide_main_window",
                          "notification Lumbrio arka planda çalışıyor | Mesaj ve aramalar gelmeye devam eder. Açmak "
                          "için saatin yanındaki simgeye tıkla.",
                          "hide_main_window", "hide_main_window",
                          "notification Lumbrio is running in the background | You'll keep receiving messages and "
                          "calls. Click the icon near the clock to open it."));
}

TEST_F(AccountShellTest, ClosingWithoutBackgroundModeLetsTheWindowClose) {
  // Changes only p1, the active account, whose setting therefore decides the close. A false answer
  // lets the window go, so nothing may be hidden or announced.
  put_settings("p1", [](store::Settings& s) { s.run_in_background = false; });
  EXPECT_FALSE(keep_in_background(shell_, *accounts_state_));
  EXPECT_THAT(shell_.calls(), IsEmpty());
  // Two layers: the outer result says that the read worked, the inner optional whether the key was
  // ever written. Testing the value alone would not tell a stored false from a hint not yet used.
  auto hint = store::kv_get_bool(*account("p1").store, store::kv_keys::TRAY_HINT);
  ASSERT_TRUE(hint);
  EXPECT_FALSE(hint->has_value()) << "the notice waits for the first close to the tray";
}

TEST_F(AccountShellTest, CaptureProtectionFollowsTheShellAndFailsWithoutAWindow) {
  auto link = std::make_shared<ShellLink>();
  // Built while no shell is attached, so its parts have to look up the shell through the link at
  // each use and cannot remember what they found here.
  const AccountShell shared = account_shell(link);
  EXPECT_EQ(shared.capture_protection->set(true).error().text(), "pencere yok");
  // A request that failed must not be reported as active, or the user would be told of a
  // protection the window does not have.
  EXPECT_FALSE(shared.capture_protection->active());
  link->attach(&shell_);
  EXPECT_TRUE(shared.capture_protection->set(true));
  EXPECT_TRUE(shared.capture_protection->active());
  EXPECT_TRUE(shared.capture_protection->set(false));
  EXPECT_FALSE(shared.capture_protection->active());
  EXPECT_TRUE(shared.main_window->is_open());
  shared.main_window->request_critical_attention();
  link->detach();
  EXPECT_FALSE(shared.main_window->is_open());
  // The first request, made before attaching, reached no shell and so left no entry.
  EXPECT_THAT(shell_.calls(), ElementsAre("capture_protection on", "capture_protection off", "attention critical"));
}

}  // namespace
}  // namespace lumbrio::desktop
