// Switching, adding, discarding and listing accounts over real clients.
#include "apps/desktop/accounts/account_commands.h"
#include "apps/desktop/accounts/saved_accounts.h"
#include "apps/desktop/accounts/tests/accounts_fixture.h"
#include "apps/desktop/client/session/me.h"
#include "apps/desktop/client/session/registration.h"
#include "apps/desktop/store/contacts.h"
#include "apps/desktop/store/kv.h"

#include <gmock/gmock.h>

#include <fstream>
#include <thread>

namespace lumbrio::accounts::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Runs the account commands against real clients and checks their effects together: the returned
// name, the list, the active flags, the accounts file and the events. Cases that are refused also
// check that the state stayed as it was. Some tests build several states over one root folder, so
// they give each its own profile names. Error texts are compared in full and have to follow any
// change of wording.
constexpr const char* REGISTERED_STAYS = "kayıtlı hesap kaldırılamaz; önce Ayarlar → Hesap → Çıkış yap";

TEST_F(AccountsTest, AddOpensTheFirstFreeNumberUntilSixAreOpen) {
  // All five are registered, so account_add finds none to reuse and must open a new one; five
  // leave room for exactly one more.
  auto accounts = make({"p1", "p2", "p3", "p4", "p5"}, "p1", {"p1", "p2", "p3", "p4", "p5"});
  auto added = account_add(*accounts);
  ASSERT_TRUE(added) << added.error().text();
  EXPECT_EQ(*added, "hesap-2");
  EXPECT_EQ(accounts->active_name(), "hesap-2");
  EXPECT_TRUE(accounts->active()->client->active);
  // The front is p1, which was active until the add.
  EXPECT_FALSE(accounts->clients().front()->client->active);
  EXPECT_EQ(read_saved(root_.path()), (Saved{{"p1", "p2", "p3", "p4", "p5", "hesap-2"}, "hesap-2"}));
  EXPECT_THAT(switches(), ElementsAre("\"hesap-2\""));

  // hesap-2 is still unregistered and could be reused, but the limit is tested first, so the call
  // fails instead of switching to it again.
  auto seventh = account_add(*accounts);
  ASSERT_FALSE(seventh);
  EXPECT_EQ(seventh.error().text(), "en fazla 6 hesap eklenebilir");
  EXPECT_EQ(names(*accounts).size(), 6u);
}

TEST_F(AccountsTest, AddSwitchesToAnUnregisteredAccountInsteadOfMakingOne) {
  auto accounts = make({"a", "b"}, "b", {"a"});
  // b has no identity and is active from the start. Both rounds return it and both emit, hence two
  // events and an unchanged list.
  for (int round = 0; round < 2; ++round) {
    auto added = account_add(*accounts);
    ASSERT_TRUE(added) << added.error().text();
    EXPECT_EQ(*added, "b") << "already active: the switch happens again";
  }
  EXPECT_THAT(names(*accounts), ElementsAre("a", "b"));
  EXPECT_THAT(switches(), ElementsAre("\"b\"", "\"b\""));
}

TEST_F(AccountsTest, AddSkipsANameThatSomethingInTheRootFolderHas) {
  auto accounts = make({"a"}, "a", {"a"});
  // A plain file and a folder, neither of them an open account: only the look into the root folder
  // can find them, which leaves 4 as the first free number.
  std::ofstream(root_.path() / "hesap-2") << "x";
  fs::create_directory(root_.path() / "hesap-3");
  auto added = account_add(*accounts);
  ASSERT_TRUE(added) << added.error().text();
  EXPECT_EQ(*added, "hesap-4");
  EXPECT_TRUE(fs::is_directory(root_.path() / "hesap-4"));
}

TEST_F(AccountsTest, DiscardActivatesTheFirstRemainingAndMarksTheFolder) {
  // In the second row c2 is active and b2 goes, leaving a2 and c2; a2 becomes active because
  // remove_account takes the front of the list.
  const struct {
    const char* proves;
    std::vector<std::string> profiles;
    const char* active;
    const char* discard;
    std::vector<std::string> left;
  } rows[] = {
      {"the active one of two: the other", {"a1", "b1"}, "b1", "b1", {"a1"}},
      {"a background one: the first, not the one active before", {"a2", "b2", "c2"}, "c2", "b2", {"a2", "c2"}},
  };
  for (const auto& row : rows) {
    // No profile is registered here, since a registered one would be refused.
    auto accounts = make(row.profiles, row.active);
    // make() opens the profiles in row order, so the position in the row is the position in the
    // list: b1 is at 1. The copy keeps the account alive after the list drops it.
    const auto gone = accounts->clients()[static_cast<std::size_t>(
        std::find(row.profiles.begin(), row.profiles.end(), row.discard) - row.profiles.begin())];
    ASSERT_TRUE(account_discard(*accounts, row.discard)) << row.proves;
    // Nothing of the dropped client runs on: its tasks end.
    auto ended = boost::asio::co_spawn(runtime().tasks, gone->client->stopped(), boost::asio::use_future);
    // The wait has a limit, so a task that never ends fails the row instead of hanging the test.
    EXPECT_EQ(ended.wait_for(client::testing::PATIENCE), std::future_status::ready) << row.proves;
    EXPECT_EQ(names(*accounts), row.left) << row.proves;
    EXPECT_EQ(accounts->active_name(), row.left.front()) << row.proves;
    EXPECT_EQ(read_saved(root_.path()), (Saved{row.left, row.left.front()})) << row.proves;
    std::ifstream marker(folder(row.discard) / "cikis");
    std::string content;
    // If the marker is missing, nothing is read and content stays empty, which fails the
    // comparison below.
    marker >> content;
    EXPECT_EQ(content, "1") << row.proves;
  }
}

TEST_F(AccountsTest, DiscardRefusesAndChangesNothing) {
  auto accounts = make({"a", "b"}, "a", {"a"});
  // Unregistered, so it passes the identity test and is refused by the count of accounts.
  auto alone = make({"c"}, "c");
  const struct {
    const char* proves;
    Accounts& accounts;
    const char* profile;
    const char* error;
  } rows[] = {
      {"a registered account leaves only by logout", *accounts, "a", REGISTERED_STAYS},
      {"the only account stays", *alone, "c", "tek hesap kaldırılamaz"},
      {"an unknown name", *accounts, "x", "hesap bulunamadı"},
  };
  for (const auto& row : rows) {
    const auto before = names(row.accounts);
    auto discarded = account_discard(row.accounts, row.profile);
    ASSERT_FALSE(discarded) << row.proves;
    EXPECT_EQ(discarded.error().text(), row.error) << row.proves;
    EXPECT_EQ(names(row.accounts), before) << row.proves;
    // A refusal returns before the marker is written; a marker left behind would condemn an
    // account that stays.
    EXPECT_FALSE(fs::exists(folder(row.profile) / "cikis")) << row.proves;
  }
  // None of the refusals got as far as remove_account, so no switch was emitted by either state.
  EXPECT_TRUE(switches().empty());
}

TEST_F(AccountsTest, DiscardDuringARegistrationIsRefusedAndADiscardedAccountNeverRegisters) {
  auto accounts = make({"a", "b", "c"}, "a");
  const auto b = accounts->clients()[1]->client;
  {
    // The test holds the lock in place of a running registration. b has no identity, so the lock
    // alone causes the refusal.
    auto registering = b->register_lock.try_lock();
    ASSERT_TRUE(registering.owns());
    auto refused = account_discard(*accounts, "b");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), REGISTERED_STAYS);
    EXPECT_THAT(names(*accounts), ElementsAre("a", "b", "c"));
  }
  // Still at index 2, as the refusal removed nothing. The client is held here because its account
  // leaves the list with the discard.
  const auto c = accounts->clients()[2]->client;
  ASSERT_TRUE(account_discard(*accounts, "c"));
  // The discarded flag is set by now, so a registration that comes late must end in an error and
  // leave no identity.
  auto late = run(*c, client::register_account(*c, "Ada", "ws://127.0.0.1:1/ws"));
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().text(), "hesap bulunamadı");
  EXPECT_FALSE(client::current_me(*c));
}

TEST_F(AccountsTest, FixedModeNeitherSwitchesNorAddsNorSaves) {
  auto accounts = make({"work"}, "work", {}, true);
  EXPECT_EQ(account_switch(*accounts, "work").error().text(), "bu modda hesap değiştirilemez");
  EXPECT_EQ(account_add(*accounts).error().text(), "bu modda hesap eklenemez");
  // account_discard does not look at the fixed flag; with one open account the count test refuses
  // before any switch is tried.
  EXPECT_EQ(account_discard(*accounts, "work").error().text(), "tek hesap kaldırılamaz");
  accounts->save();
  EXPECT_FALSE(fs::exists(root_.path() / ACCOUNTS_FILE));

  // This account is both registered and the only one, so the text shows which test runs first.
  auto registered = make({"home"}, "home", {"home"}, true);
  EXPECT_EQ(account_discard(*registered, "home").error().text(), REGISTERED_STAYS)
      << "the registration test comes first";
}

TEST_F(AccountsTest, SwitchToAnUnknownProfileChangesNothing) {
  auto accounts = make({"a", "b"}, "a");
  // switch_to looks the name up before it stores anything, so a stays active until the valid
  // switch to b.
  EXPECT_EQ(account_switch(*accounts, "x").error().text(), "hesap bulunamadı");
  EXPECT_EQ(accounts->active_name(), "a");
  ASSERT_TRUE(account_switch(*accounts, "b"));
  EXPECT_EQ(accounts->active()->client->profile, "b");
  EXPECT_FALSE(accounts->clients().front()->client->active);
  EXPECT_TRUE(accounts->clients().back()->client->active);
}

TEST_F(AccountsTest, ListCountsUnreadOfConversationsNeitherArchivedNorMuted) {
  // The profile is registered and filled before make() opens it; the inner block ends the raw
  // store's use before the client starts.
  register_offline("a");
  {
    auto store = raw_store("a");
    ASSERT_TRUE(store::kv_set_string(*store, store::kv_keys::NAME, "Ada"));
    store::Contact plain, muted, archived;
    plain.user_id = "u1";
    plain.unread_ids = {"m1", "m2"};
    muted.user_id = "u2";
    muted.unread_ids = {"m3"};
    // Muted for one more second of the fixture's clock, which moves only when the test advances
    // it.
    muted.muted_until = clock_->now_ms() + 1000;
    archived.user_id = "u3";
    archived.unread_ids = {"m4"};
    archived.archived = true;
    for (const auto& c : {plain, muted, archived}) ASSERT_TRUE(store::save_contact(*store, c));
  }
  auto accounts = make({"a", "b"}, "b");
  // The whole text is compared, so the order of the keys and null for missing values are fixed
  // too. Only m1 and m2 count: u2 is muted and u3 archived.
  EXPECT_EQ(accounts_list(*accounts),
            R"([{"profile":"a","registered":true,"userId":"u-a","name":"Ada","username":null,"avatarVer":null,)"
            R"("unread":2,"active":false},)"
            R"({"profile":"b","registered":false,"userId":null,"name":null,"username":null,"avatarVer":null,)"
            R"("unread":0,"active":true}])");
  // Now equals muted_until, which no longer counts as muted: m3 joins m1 and m2 for 3, while the
  // archived m4 stays out.
  clock_->advance(std::chrono::milliseconds(1000));
  EXPECT_THAT(accounts_list(*accounts), ::testing::HasSubstr(R"("unread":3)")) << "the mute has run out";
}

TEST_F(AccountsTest, SavesRacingSwitchesLeaveTheLastState) {
  auto accounts = make({"a", "b", "c", "d"}, "a");
  std::vector<std::thread> threads;
  for (const char* p : {"a", "b", "c", "d"}) {
    threads.emplace_back([&, p] {
      // Four threads make 25 switches each, 100 in all, and each switch saves. A failed
      // ASSERT_TRUE leaves only this thread's lambda.
      for (int i = 0; i < 25; ++i) ASSERT_TRUE(accounts->switch_to(p));
    });
  }
  for (auto& t : threads) t.join();
  auto saved = read_saved(root_.path());
  ASSERT_TRUE(saved) << saved_file();
  // Which profile wins is open, but the file must agree with memory: the name is stored before its
  // save, and a save collects the state under the save lock, so the last one to write sees the
  // last name.
  EXPECT_EQ(saved->active, accounts->active_name());
  EXPECT_THAT(saved->profiles, ElementsAre("a", "b", "c", "d"));
}

}  // namespace
}  // namespace lumbrio::accounts::testing
