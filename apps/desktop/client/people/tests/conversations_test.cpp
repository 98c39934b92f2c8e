// The chat list and opening a conversation on an offline account.
#include "apps/desktop/client/people/conversations.h"

#include "apps/desktop/client/people/tests/offline_account.h"

namespace lumbrio::client::testing {
namespace {

class ConversationsTest : public OfflineAccountTest {
 protected:
  Result<store::Contact> open_chat(const std::string& user, std::optional<std::string> username) {
    return run(*client_, people::open_conversation(*client_, user, std::move(username)));
  }
  // A missing record is noted as a failure but gives an empty Contact, so the test goes on without
  // dereferencing nothing.
  store::Contact stored(const std::string& id) {
    auto c = store::load_contact(store(), id);
    EXPECT_TRUE(c && *c) << id;
    return c && *c ? **c : store::Contact{};
  }
};

TEST_F(ConversationsTest, TheListIsLatestFirst) {
  // Saved as 5, 9, 7, which is neither the expected order nor its reverse, so only sorting by
  // last_ts can give u-b, u-c, u-a.
  for (const auto& [id, ts] : std::vector<std::pair<std::string, std::int64_t>>{{"u-a", 5}, {"u-b", 9}, {"u-c", 7}}) {
    store::Contact c;
    c.user_id = id;
    c.last_ts = ts;
    save(c);
  }
  auto list = run(*client_, people::conversation_list(*client_));
  ASSERT_TRUE(list) << list.error().text();
  std::vector<std::string> ids;
  for (const auto& c : *list) ids.push_back(c.user_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"u-b", "u-c", "u-a"}));
}

TEST_F(ConversationsTest, OpeningTrustsThePersonAndKeepsWhatIsStored) {
  store::Contact known;
  known.user_id = "u-known";
  known.nickname = "Ayşe";
  save(known);

  // The rows run in order on one store. u-new has no record before; u-known is opened first
  // without a username, which stays unset, and then with one, which is added to the same record.
  const struct {
    std::string user;
    std::optional<std::string> username;
    std::optional<std::string> stored_username;
    bool trusted;
  } cases[] = {
      {"u-new", "yeni", "yeni", true},
      {"u-known", std::nullopt, std::nullopt, true},
      {"u-known", "ayse", "ayse", true},
  };
  for (const auto& c : cases) {
    auto opened = open_chat(c.user, c.username);
    ASSERT_TRUE(opened) << c.user << ": " << opened.error().text();
    const auto record = stored(c.user);
    EXPECT_EQ(record.username, c.stored_username) << c.user;
    EXPECT_EQ(record.trusted, c.trusted) << c.user;
    EXPECT_EQ(opened->username, record.username) << "the answer is the stored record";
    EXPECT_EQ(opened->trusted, record.trusted) << c.user;
  }
  // The nickname was saved before the loop and must outlast both openings of u-known.
  EXPECT_EQ(stored("u-known").nickname, "Ayşe");

  // Opening the own id succeeds, but the given username "ben" must not be stored. stored() also
  // requires that a record for the own id exists.
  auto own = open_chat(me(), "ben");
  ASSERT_TRUE(own);
  EXPECT_FALSE(stored(me()).username) << "the saved messages are no contact";
  EXPECT_FALSE(stored(me()).trusted);
}

class UnregisteredConversationsTest : public OfflineAccountTest {
 protected:
  // False leaves out the identity, so the client opens as an account that never registered.
  UnregisteredConversationsTest() : OfflineAccountTest(false) {}
};

TEST_F(UnregisteredConversationsTest, OpeningNeedsARegisteredAccount) {
  auto opened = run(*client_, people::open_conversation(*client_, "u-x", std::nullopt));
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().text(), "kayıt yok");
  // The refusal must come before anything is written. The outer dereference opens the load's
  // result; the optional inside it has to be empty.
  EXPECT_FALSE(*store::load_contact(store(), "u-x"));
}

}  // namespace
}  // namespace lumbrio::client::testing
