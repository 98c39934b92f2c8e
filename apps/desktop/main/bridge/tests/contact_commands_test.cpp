// The contact commands through the dispatcher: the conversation's flags as
// the page sends them, the compared mark, and safety numbers computed on both
// sides against the loopback server.
#include "apps/desktop/client/session/requests.h"
#include "apps/desktop/main/bridge/tests/device_bridge_fixture.h"
#include "apps/desktop/store/contacts.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace lumbrio::bridge::testing::contact_commands_test {
namespace {

using client::testing::Device;

// Exercises the contact commands on registered devices and compares each answer with the contact
// record read back from the device's store. use() picks the acting device and starts the
// dispatcher with a service that records block changes, so their number and order can be checked.
// PEER is an id with no device behind it, enough for commands that touch just the local record;
// the safety number test uses two real devices.
const std::string PEER = "peer00000001";
const std::string GROUP = "g_0123456789abcdef0123456789abcdef";

class ContactCommands : public DeviceBridgeTest {
 protected:
  // Commands go to `d`'s account; blocks and unblocks are recorded, not run.
  void use(Device& d) {
    activate(d.client);
    Services services;
    // The account is left out of the record: only the user and the new state are compared.
    services.block_change = [this](const std::shared_ptr<client::Account>&, std::string user, bool blocked) {
      block_changes_.add({std::move(user), blocked});
    };
    start(command_table(), true, std::move(services));
  }

  // `p` is inserted as it stands, not quoted, so a test can send an object, an array or a bare
  // string as the patch.
  std::string patch(const std::string& conv, const std::string& p) {
    return answer("set_contact", R"({"conv":")" + conv + R"(","patch":)" + p + "}");
  }
  static store::Store& store(Device& d) { return *d.client->store; }
  // A failed load fails the test and then reads as no record; a record that does not exist is no
  // failure.
  static std::optional<store::Contact> stored(Device& d, const std::string& conv) {
    auto c = store::load_contact(store(d), conv);
    EXPECT_TRUE(c);
    return c ? *c : std::nullopt;
  }

  client::testing::Notebook<std::pair<std::string, bool>> block_changes_;
};

TEST_F(ContactCommands, PatchFieldsApplyInTheirOrder) {
  Device& a = device("a");
  use(a);
  const std::string nickname_100(100, 'k');
  // The rows run in order on one record, so each starts from what the row before left. The
  // nickname `Ablam` set in one row is still there after the row of nulls, and the blank one
  // removes it. Within a patch, pinned is applied before archived: sending both as true ends with
  // pinned_at 0. In the array form the position stands for the field, so its third element, 1000,
  // becomes the mute time.
  const struct {
    const char* what;
    std::string patch;
    std::int64_t pinned_at;  // -1: set to a time
    bool archived;
    std::int64_t muted_until;
    std::optional<std::string> nickname;
  } cases[] = {
      {"pinning sets the time", R"({"pinned":true})", -1, false, 0, std::nullopt},
      {"archiving unpins", R"({"pinned":true,"archived":true})", 0, true, 0, std::nullopt},
      {"unarchiving leaves it unpinned", R"({"archived":false})", 0, false, 0, std::nullopt},
      {"a mute time is kept", R"({"mutedUntil":9007199254740991})", 0, false, 9007199254740991, std::nullopt},
      {"a negative mute is none", R"({"mutedUntil":-5})", 0, false, 0, std::nullopt},
      {"a nickname is trimmed", R"({"nickname":"  Ablam "})", 0, false, 0, "Ablam"},
      {"null leaves every field", R"({"pinned":null,"nickname":null})", 0, false, 0, "Ablam"},
      {"a blank nickname removes it", R"({"nickname":"   "})", 0, false, 0, std::nullopt},
      {"a long nickname is cut", R"({"nickname":")" + nickname_100 + R"("})", 0, false, 0, std::string(64, 'k')},
      {"the array form", R"([true,null,1000,null,true,"Can"])", -1, false, 1000, "Can"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string view = patch(PEER, c.patch);
    ASSERT_EQ(view.find("error"), std::string::npos) << view;
    EXPECT_NE(view.find(R"("userId":")" + PEER + "\""), std::string::npos) << view;
    const auto record = stored(a, PEER);
    ASSERT_TRUE(record) << "patching an unknown id creates its record";
    // A pin time comes from the clock, so -1 in the table asks only for a value above zero.
    if (c.pinned_at < 0) {
      EXPECT_GT(record->pinned_at, 0);
    } else {
      EXPECT_EQ(record->pinned_at, c.pinned_at);
    }
    EXPECT_EQ(record->archived, c.archived);
    EXPECT_EQ(record->muted_until, c.muted_until);
    EXPECT_EQ(record->nickname, c.nickname);
  }
  EXPECT_TRUE(a.events->log.wait_count([](const client::testing::Event& e) { return e.name == "contact"; }));

  // These are refused while the patch is decoded, so the text names the argument, followed by the
  // reader's reason.
  const std::pair<std::string, std::string> refused[] = {
      {R"([true,false])", "invalid length 2, expected struct ContactPatch with 6 elements"},
      {R"("pin")", "invalid type: string \"pin\", expected struct ContactPatch at line 1 column 5"},
      {R"({"pinned":1})", "invalid type: integer `1`, expected a boolean at line 1 column 11"},
  };
  for (const auto& [p, reason] : refused)
    EXPECT_EQ(patch(PEER, p), "error: invalid args `patch` for command `set_contact`: " + reason) << p;
}

TEST_F(ContactCommands, BlockingStartsPresenceWorkOnlyOnAChange) {
  Device& a = device("a");
  use(a);
  EXPECT_EQ(patch(GROUP, R"({"blocked":false})"), "error: grup engellenemez; gruptan çıkabilirsin");
  // The valid `archived` beside the refused `blocked` must not be applied either: a patch is saved
  // whole or not at all.
  EXPECT_EQ(patch(GROUP, R"({"archived":true,"blocked":true})"), "error: grup engellenemez; gruptan çıkabilirsin");
  EXPECT_FALSE(stored(a, GROUP)) << "nothing is saved";

  // With no record yet, false changes nothing; the first true is a change, the second is not, and
  // the last false is one again. Four patches give two recorded changes.
  for (const char* p : {R"({"blocked":false})", R"({"blocked":true})", R"({"blocked":true})", R"({"blocked":false})"})
    ASSERT_EQ(patch(PEER, p).find("error"), std::string::npos) << p;
  EXPECT_FALSE(stored(a, PEER)->blocked);
  // The work starts after the answer: a marker change shows everything before it has run.
  ASSERT_EQ(patch("other0000001", R"({"blocked":true})").find("error"), std::string::npos);
  ASSERT_TRUE(block_changes_.wait_count([](const auto& c) { return c.first == "other0000001"; }));
  EXPECT_EQ(block_changes_.entries(), (std::vector<std::pair<std::string, bool>>{
                                          {PEER, true}, {PEER, false}, {"other0000001", true}}));
}

TEST_F(ContactCommands, VerifyingClearsTheChangedKeysMark) {
  Device& a = device("a");
  use(a);
  const std::string set_true = R"({"conv":")" + PEER + R"(","verified":true})";
  // Unlike a patch, verifying does not create the record, so the contact has to be saved by the
  // test before it can go on.
  EXPECT_EQ(answer("set_verified", set_true), "error: kişi yok");
  store::Contact c;
  c.user_id = PEER;
  c.keys_changed = true;
  ASSERT_TRUE(store::save_contact(store(a), c));

  // Unverifying comes first, while the mark is still set; after the verification there would be no
  // mark left to keep.
  EXPECT_EQ(answer("set_verified", R"({"conv":")" + PEER + R"(","verified":false})"), "null");
  EXPECT_TRUE(stored(a, PEER)->keys_changed) << "unverifying leaves the mark";
  EXPECT_EQ(answer("set_verified", set_true), "null");
  EXPECT_TRUE(stored(a, PEER)->verified);
  EXPECT_FALSE(stored(a, PEER)->keys_changed);
}

TEST_F(ContactCommands, SafetyNumberIsTheSameOnBothSidesAndFollowsTheDevices) {
  Device& a = device("a");
  Device& b = device("b");
  use(b);
  const std::string from_b = answer("safety_number", R"({"conv":")" + a.user() + "\"}");
  // The answer is a JSON string, quotes included: one group of five digits and eleven more after
  // blanks, 60 digits in all.
  ASSERT_TRUE(std::regex_match(from_b, std::regex(R"("\d{5}( \d{5}){11}")"))) << from_b;
  // Switching the active account is enough; the dispatcher started by use(b) goes on and serves
  // a's account from here.
  activate(a.client);
  EXPECT_EQ(answer("safety_number", R"({"conv":")" + b.user() + "\"}"), from_b);

  // b2 belongs to b's user, so the peer's set of devices has grown since the number was taken.
  device("b2", b.user());
  EXPECT_NE(answer("safety_number", R"({"conv":")" + b.user() + "\"}"), from_b) << "a new device of the peer";

  activate(open("fresh"));
  EXPECT_EQ(answer("safety_number", R"({"conv":")" + b.user() + "\"}"), "error: kayıt yok");
  server_.set_silent(true);
  server_.drop_connections();
  activate(a.client);
  // The client notices the lost connection in its own time; asking earlier could still find it
  // online and give another answer.
  ASSERT_TRUE(client::testing::eventually([&] { return !client::is_online(*a.client); }));
  EXPECT_EQ(answer("safety_number", R"({"conv":")" + b.user() + "\"}"), "error: çevrimdışı");
}

}  // namespace
}  // namespace lumbrio::bridge::testing::contact_commands_test
