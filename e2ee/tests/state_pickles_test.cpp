// Saving and restoring the state: what survives, and what must fail whole.
#include "e2ee/e2ee_state.h"

#include "e2ee/tests/devices.h"

#include <gtest/gtest.h>

namespace lumbrio::e2ee {
namespace {

using testing::Device;
using testing::OTHER_PICKLE_KEY;
using testing::TEST_PICKLE_KEY;

class StatePicklesTest : public ::testing::Test {
 protected:
  // Bob has to read Alice's first message as well: that gives him his own session with her.
  // Without it session_blob(bob, alice) would have no list to return.
  void SetUp() override {
    alice.start_session_with(bob);
    EXPECT_EQ(bob.receive(alice, alice.send(bob, "kur")), "kur");
  }

  // What the store would hand back for `device` at the next start.
  E2eeState restored(const Device& device, const Device& peer) {
    // The row is filed under the peer's identity key, the same key by which the session list is
    // looked up later.
    auto state = restore_e2ee_state(pickle_account(device.state.olm_account(), TEST_PICKLE_KEY),
                                    {{peer.identity_key(), session_blob(device, peer)}}, TEST_PICKLE_KEY);
    EXPECT_TRUE(state) << state.error().debug();
    // The dereferenced result is an lvalue, so without std::move the return would ask for a copy
    // of the state.
    return std::move(*state);
  }

  static std::string session_blob(const Device& device, const Device& peer) {
    // value() throws if the device has no entry for the peer, so a test with a wrong setup stops
    // here and does not go on with an empty blob.
    return pickle_sessions(device.state, peer.identity_key(), TEST_PICKLE_KEY).value();
  }

  // Rows are always pickled under TEST_PICKLE_KEY; the account under `key`.
  std::string restore_error(std::vector<SessionRow> rows, PickleKey key = TEST_PICKLE_KEY) {
    // The account is pickled and restored under the same key and therefore opens; with another key
    // than TEST_PICKLE_KEY it is the rows that fail.
    auto state = restore_e2ee_state(pickle_account(alice.state.olm_account(), key), std::move(rows), key);
    // Success becomes a text too, so a restore that wrongly succeeds shows up as "restored" in the
    // failed comparison.
    return state ? "restored" : state.error().debug();
  }

  Device alice;
  Device bob;
};

TEST_F(StatePicklesTest, BothSidesGoOnAfterRestore) {
  Device alice2{restored(alice, bob)};
  Device bob2{restored(bob, alice)};
  EXPECT_EQ(alice2.identity_key(), alice.identity_key());
  EXPECT_EQ(alice2.signing_key(), alice.signing_key());
  // One message each way, between the two restored devices: each session must have kept both its
  // sending and its receiving side.
  EXPECT_EQ(bob2.receive(alice2, alice2.send(bob2, "yeniden")), "yeniden");
  EXPECT_EQ(alice2.receive(bob2, bob2.send(alice2, "başladı")), "başladı");
}

TEST_F(StatePicklesTest, RestoredAccountStillOpensPreKeyMessagesForItsKeys) {
  Device carol;
  const auto key = bob.claim_key();  // handed out before the restart
  // Bob is pickled after the key was made but before any message used it, so its private half has
  // to travel in the account pickle.
  Device bob2{restored(bob, alice)};
  ASSERT_TRUE(carol.state.add_outbound_session(bob.identity_key(), bob.signing_key(), key));
  // The restored Bob has a row for Alice only, so Carol's first message must create the session
  // from the claimed key.
  EXPECT_EQ(bob2.receive(carol, carol.send(bob2, "sonra")), "sonra");
}

TEST_F(StatePicklesTest, SessionListIsACompactArrayNewestFirst) {
  // SetUp made the first session; the second one gives the list a separator and an order to check.
  alice.start_session_with(bob);
  const auto blob = session_blob(alice, bob);
  // Four characters are the shortest array with one string, [""]. The check also keeps blob.size()
  // - 2 below from wrapping round on a shorter text.
  ASSERT_GE(blob.size(), 4u);
  EXPECT_EQ(blob.substr(0, 2), "[\"");
  EXPECT_EQ(blob.substr(blob.size() - 2), "\"]");
  EXPECT_NE(blob.find("\",\""), std::string::npos);
  EXPECT_EQ(blob.find(' '), std::string::npos);

  auto state = restore_e2ee_state(pickle_account(alice.state.olm_account(), TEST_PICKLE_KEY),
                                  {{bob.identity_key(), blob}}, TEST_PICKLE_KEY);
  ASSERT_TRUE(state);
  const auto& before = *alice.state.session_list(bob.identity_key());
  const auto& after = *state->session_list(bob.identity_key());
  ASSERT_EQ(after.size(), 2u);
  // Compared by position and not as a set, so a list restored in reverse order would fail.
  EXPECT_EQ(after[0].id(), before[0].id());
  EXPECT_EQ(after[1].id(), before[1].id());
}

TEST_F(StatePicklesTest, EmptyListsAndMissingEntriesMeanNoSession) {
  // Reading allows spaces around and inside the brackets, although writing never produces them.
  auto state = restore_e2ee_state(pickle_account(alice.state.olm_account(), TEST_PICKLE_KEY),
                                  {{bob.identity_key(), " [ ] "}}, TEST_PICKLE_KEY);
  ASSERT_TRUE(state);
  ASSERT_NE(state->session_list(bob.identity_key()), nullptr);
  EXPECT_TRUE(state->session_list(bob.identity_key())->empty());
  // A known device with no sessions is written as "[]", while an unknown one gives nullopt; the
  // difference lets a caller tell an empty list from no entry.
  EXPECT_EQ(pickle_sessions(*state, bob.identity_key(), TEST_PICKLE_KEY), "[]");
  EXPECT_EQ(pickle_sessions(*state, "nobody", TEST_PICKLE_KEY), std::nullopt);
  EXPECT_EQ(state->encrypt(bob.identity_key(), testing::bytes_of("x")).error(), E2eeError::no_session());

  auto bare = restore_e2ee_state(pickle_account(alice.state.olm_account(), TEST_PICKLE_KEY), {}, TEST_PICKLE_KEY);
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->device_sessions().empty());
}

TEST_F(StatePicklesTest, LaterRowForTheSameDeviceWins) {
  // The later row replaces the earlier one and is not merged with it: a session followed by "[]"
  // leaves an empty list.
  auto state = restore_e2ee_state(pickle_account(alice.state.olm_account(), TEST_PICKLE_KEY),
                                  {{bob.identity_key(), session_blob(alice, bob)}, {bob.identity_key(), "[]"}},
                                  TEST_PICKLE_KEY);
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->session_list(bob.identity_key())->empty());
}

TEST_F(StatePicklesTest, UnreadableAccountFailsWithPickle) {
  const auto pickle = pickle_account(alice.state.olm_account(), TEST_PICKLE_KEY);
  auto damaged = pickle;
  // 'A' becomes 'B' and anything else becomes 'A', so one character is sure to change while the
  // length stays the same and the new character is still in the base64 alphabet.
  damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
  struct Case {
    const char* what;
    std::string pickle;
    PickleKey key;
  };
  const Case cases[] = {
      {"another pickle key", pickle, OTHER_PICKLE_KEY},
      {"a changed character", damaged, TEST_PICKLE_KEY},
      {"cut short", pickle.substr(0, pickle.size() / 2), TEST_PICKLE_KEY},
      {"not base64", "!!!!", TEST_PICKLE_KEY},
  };
  for (const auto& c : cases) {
    // The row is a good one, so in the cases that use TEST_PICKLE_KEY only the account text can
    // cause the failure.
    auto state = restore_e2ee_state(c.pickle, {{bob.identity_key(), session_blob(alice, bob)}}, c.key);
    ASSERT_FALSE(state) << c.what;
    EXPECT_EQ(state.error().kind(), E2eeError::Kind::Pickle) << c.what;
    EXPECT_FALSE(state.error().detail().empty()) << c.what;
  }
}

TEST_F(StatePicklesTest, AnyUnreadableRowFailsTheWholeRestore) {
  const auto good = session_blob(alice, bob);
  auto damaged = good;
  // The middle of a list with one session lies inside the pickle text, so the brackets and quotes
  // stay intact and the list still reads as JSON.
  damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
  struct Case {
    const char* what;
    std::string blob;
  };
  // Only an array of strings is accepted: valid JSON of another shape must fail just like text
  // that is no JSON.
  const Case cases[] = {
      {"text after the closing bracket", good + " x"},
      {"a number in the array", "[1]"},
      {"a nested array", "[[]]"},
      {"an object instead of an array", "{}"},
      {"a bare string", "\"abc\""},
      {"not JSON", "pickle"},
      {"a damaged session pickle", damaged},
  };
  for (const auto& c : cases) {
    // The bad row comes last, after a good one: nothing of the earlier survives.
    const auto error = restore_error({{"good-device", good}, {bob.identity_key(), c.blob}});
    // With start position 0, rfind can match only at the very beginning, so this tests the prefix;
    // the detail after it differs from case to case.
    EXPECT_EQ(error.rfind("Pickle(\"", 0), 0u) << c.what << ": " << error;
  }
  // The account opens here, because restore_error pickled it under the same other key. The error
  // comes from the session row, though its text speaks of an account key.
  EXPECT_EQ(restore_error({{bob.identity_key(), good}}, OTHER_PICKLE_KEY), "Pickle(\"BAD_ACCOUNT_KEY\")");
}

}  // namespace
}  // namespace lumbrio::e2ee
