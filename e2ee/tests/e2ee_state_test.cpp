// Sessions between two in-process devices: pre-key and normal messages,
// failures that must leave sessions usable, and the per-device list rules.
#include "e2ee/e2ee_state.h"

#include "e2ee/tests/devices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace lumbrio::e2ee {
namespace {

using testing::Device;
using testing::bytes_of;

// Runs real Olm sessions between Device objects in one process and checks E2eeState from the
// outside, through message kinds, plaintexts, errors and list order. Typically alice claims a key
// from bob and starts a session, and the test passes the ciphertext by hand, so it can be repeated
// or altered on the way. session_ids gives a peer's sessions in stored order; since an id is equal
// on both ends, it can also compare the two devices' lists.
std::vector<std::string> session_ids(const E2eeState& state, const std::string& identity_key) {
  std::vector<std::string> ids;
  if (const auto* list = state.session_list(identity_key)) {
    for (const auto& session : *list) ids.push_back(session.id());
  }
  return ids;
}

// gtest builds the fixture anew for each test, so both accounts start without sessions.
class E2eeStateTest : public ::testing::Test {
 protected:
  Device alice;
  Device bob;
};

TEST_F(E2eeStateTest, PreKeyMessageThenNormalMessagesBothWays) {
  alice.start_session_with(bob);
  const auto first = alice.send(bob, "merhaba");
  EXPECT_EQ(first.kind, Ciphertext::PRE_KEY);

  auto opened = bob.state.decrypt(alice.identity_key(), first);
  ASSERT_TRUE(opened) << opened.error().debug();
  EXPECT_EQ(opened->plaintext.view(), "merhaba");
  EXPECT_TRUE(opened->account_changed);  // the one-time key is used up
  EXPECT_EQ(bob.session_count(alice), 1u);

  const auto reply = bob.send(alice, "selam");
  // Bob has already received on this session, so his reply is a normal message; alice sends
  // pre-key messages until she has opened one from him.
  EXPECT_EQ(reply.kind, Ciphertext::NORMAL);
  EXPECT_EQ(alice.receive(bob, reply), "selam");

  for (int i = 0; i < 3; ++i) {
    const auto there = alice.send(bob, "ileri " + std::to_string(i));
    EXPECT_EQ(there.kind, Ciphertext::NORMAL);
    EXPECT_EQ(bob.receive(alice, there), "ileri " + std::to_string(i));
    EXPECT_EQ(alice.receive(bob, bob.send(alice, "geri")), "geri");
  }
  EXPECT_EQ(session_ids(alice.state, bob.identity_key()), session_ids(bob.state, alice.identity_key()));
}

TEST_F(E2eeStateTest, PreKeyMessagesBeforeAnyReplyShareOneInboundSession) {
  alice.start_session_with(bob);
  const auto first = alice.send(bob, "bir");
  const auto second = alice.send(bob, "iki");
  EXPECT_EQ(second.kind, Ciphertext::PRE_KEY);
  EXPECT_EQ(bob.receive(alice, first), "bir");
  auto opened = bob.state.decrypt(alice.identity_key(), second);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->plaintext.view(), "iki");
  // The second message matched the session opened by the first, so no further one-time key was
  // used and the account need not be saved.
  EXPECT_FALSE(opened->account_changed);
  EXPECT_EQ(bob.session_count(alice), 1u);
}

TEST_F(E2eeStateTest, ReplayedPreKeyMessageFailsAndAddsNoSession) {
  alice.start_session_with(bob);
  const auto first = alice.send(bob, "bir");
  EXPECT_EQ(bob.receive(alice, first), "bir");
  // rfind at position 0 is a prefix test. The first delivery spent the message key, so the same
  // ciphertext cannot open again.
  EXPECT_EQ(bob.receive(alice, first).rfind("Decrypt(", 0), 0u);
  EXPECT_EQ(bob.session_count(alice), 1u);
}

TEST_F(E2eeStateTest, TamperedMessageFailsWithDecryptAndTheSessionStillWorks) {
  alice.start_session_with(bob);
  EXPECT_EQ(bob.receive(alice, alice.send(bob, "kur")), "kur");
  EXPECT_EQ(alice.receive(bob, bob.send(alice, "tamam")), "tamam");

  const auto message = alice.send(bob, "gizli");
  auto tampered = message;
  auto& c = tampered.body[tampered.body.size() / 2];
  // Swaps one character for another base64 letter, so the text still decodes and the failure comes
  // from the message contents.
  c = c == 'A' ? 'B' : 'A';
  auto failed = bob.state.decrypt(alice.identity_key(), tampered);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), E2eeError::Kind::Decrypt);

  // The failed attempt must not have used up the key of the genuine message.
  EXPECT_EQ(bob.receive(alice, message), "gizli");
  EXPECT_EQ(alice.receive(bob, bob.send(alice, "hâlâ çalışıyor")), "hâlâ çalışıyor");
}

TEST_F(E2eeStateTest, DecryptFailuresNameTheirCause) {
  Device stranger;
  alice.start_session_with(bob);
  const auto pre_key = alice.send(bob, "x");
  EXPECT_EQ(bob.receive(alice, pre_key), "x");
  const auto normal = bob.send(alice, "y");

  struct Case {
    const char* what;
    std::string identity_key;
    Ciphertext message;
    std::string expected;
  };
  // The reported length counts UTF-8 bytes: the dotless i takes two, so the four letters of the
  // third case measure 5.
  const Case cases[] = {
      {"normal message from a device without sessions", stranger.identity_key(), normal,
       "Decrypt(\"eşleşen oturum yok\")"},
      {"message kind outside 0 and 1", bob.identity_key(), Ciphertext{7, normal.body},
       "Decrypt(\"bilinmeyen mesaj türü 7\")"},
      {"pre-key message under an unreadable sender key", "kısa", pre_key,
       "Key(\"uzunluk 5 (43 ya da 44 karakter olmalı)\")"},
  };
  for (const auto& c : cases) {
    auto result = alice.state.decrypt(c.identity_key, c.message);
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error().debug(), c.expected) << c.what;
  }
}

TEST_F(E2eeStateTest, EncryptWithoutSessionFailsWithNoSession) {
  auto result = alice.state.encrypt(bob.identity_key(), bytes_of("x"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), E2eeError::no_session());
}

TEST_F(E2eeStateTest, ASixthSessionDropsTheOldest) {
  std::vector<std::string> made;
  for (int i = 0; i < 6; ++i) {
    alice.start_session_with(bob);
    made.push_back(alice.state.session_list(bob.identity_key())->front().id());
  }
  // `made` runs oldest first; five steps back from its end leave out made[0], the session that was
  // dropped.
  std::vector<std::string> newest_first(made.rbegin(), made.rbegin() + 5);
  EXPECT_EQ(session_ids(alice.state, bob.identity_key()), newest_first);
}

TEST_F(E2eeStateTest, NormalMessageOpenedByThirdSessionMovesItFirst) {
  // Three sessions started by alice; bob answers on the oldest one.
  for (int i = 0; i < 3; ++i) {
    alice.start_session_with(bob);
    EXPECT_EQ(bob.receive(alice, alice.send(bob, "p")), "p");
  }
  const auto before = session_ids(alice.state, bob.identity_key());
  ASSERT_EQ(before.size(), 3u);
  // Call the sessions s3, s2, s1, newest first. Position 2 is s1, and encrypt uses the front one,
  // so bob's next message goes out on s1.
  bob.state.move_session_to_front(alice.identity_key(), 2);
  EXPECT_EQ(session_ids(bob.state, alice.identity_key()).front(), before[2]);

  EXPECT_EQ(alice.receive(bob, bob.send(alice, "eski oturumdan")), "eski oturumdan");
  // Alice tries s3 and s2 before s1 opens the message, which gives s1, s3, s2: the others keep
  // their order.
  EXPECT_EQ(session_ids(alice.state, bob.identity_key()), (std::vector{before[2], before[0], before[1]}));
}

TEST_F(E2eeStateTest, ClaimedKeyIsRefusedUnlessItsSignatureAndKeysHold) {
  const auto good = bob.claim_key();
  auto other_id = good;
  other_id.key_id = one_time_key_id(999);
  auto unreadable_key = bob.claim_key();
  unreadable_key.key = "AAAA";
  // Signed again over the altered text, so the signature check passes and the refusal comes from
  // the 4-character key itself.
  unreadable_key.signature = bob.state.olm_account().sign(otk_signed_text(unreadable_key.key_id, "AAAA"));

  struct Case {
    const char* what;
    std::string identity_key;
    std::string signing_key;
    SignedOneTimeKey claimed;
    E2eeError::Kind expected;
  };
  const Case cases[] = {
      {"signature made over another key id", bob.identity_key(), bob.signing_key(), other_id,
       E2eeError::Kind::BadSignature},
      {"signature by another device", bob.identity_key(), alice.signing_key(), good, E2eeError::Kind::BadSignature},
      {"unreadable signing key", bob.identity_key(), "AAAA", good, E2eeError::Kind::Key},
      {"unreadable identity key", "AAAA", bob.signing_key(), good, E2eeError::Kind::Key},
      {"unreadable one-time key", bob.identity_key(), bob.signing_key(), unreadable_key, E2eeError::Kind::Key},
  };
  for (const auto& c : cases) {
    auto result = alice.state.add_outbound_session(c.identity_key, c.signing_key, c.claimed);
    ASSERT_FALSE(result) << c.what;
    EXPECT_EQ(result.error().kind(), c.expected) << c.what;
  }
  // A refusal must not leave even an empty list under the identity key.
  EXPECT_TRUE(alice.state.device_sessions().empty());
  // The same key is accepted with its own id and the right signer, so the cases above failed for
  // the field they changed.
  EXPECT_TRUE(alice.state.add_outbound_session(bob.identity_key(), bob.signing_key(), good));
}

TEST_F(E2eeStateTest, PaddedIdentityKeyTextServesAsItsOwnMapKey) {
  // The server's text is the map key; libolm gets the canonical form.
  const auto padded = bob.identity_key() + "=";
  // One `=` makes 44 characters out of 43, and both forms parse to the same 32 bytes.
  ASSERT_TRUE(alice.state.add_outbound_session(padded, bob.signing_key(), bob.claim_key()));
  const auto message = alice.state.encrypt(padded, bytes_of("dolgulu"));
  ASSERT_TRUE(message);
  EXPECT_EQ(bob.receive(alice, *message), "dolgulu");
  // Lookup compares the text as given, so the unpadded form finds no entry though it names the
  // same key.
  EXPECT_EQ(alice.state.session_list(bob.identity_key()), nullptr);
}

}  // namespace
}  // namespace lumbrio::e2ee
