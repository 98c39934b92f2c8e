// Session rows: one per device under a stable tag, the identity key sealed.
#include "apps/desktop/store/sessions.h"
#include "tests/support/temp_profile.h"

#include <algorithm>
#include <string>
#include <vector>

namespace lumbrio::store::testing {
namespace {

// Checks how session rows are saved and loaded, reading the table directly through raw() to see
// what the API does not show. save_sessions stores an identity key, sealed in the peer column,
// together with a session blob under a tag derived from that key; load_sessions opens the rows
// again. The tests rely on raw() ordering by tag, so that rows[0] and rows[1] are stable and can
// be swapped by set_peer. load_error() reduces a load to "ok" or its error text.
class Sessions : public TempProfile {
 protected:
  void SetUp() override { open(); }

  // (tag, peer) of every row, ordered by tag.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> raw() {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> out;
    auto stmt = sqlite::Statement::prepare(store_->lock().conn(), "SELECT tag, peer FROM sessions ORDER BY tag").value();
    while (stmt.step().value()) {
      auto peer = stmt.column_blob(1).value();
      out.emplace_back(std::string(stmt.column_text(0).value()), std::vector<std::uint8_t>(peer.begin(), peer.end()));
    }
    return out;
  }
  std::string load_error() {
    auto rows = load_sessions(*store_);
    return rows ? "ok" : rows.error().text();
  }
};

TEST_F(Sessions, SavingAgainReplacesTheBlobUnderTheSameTag) {
  auto empty = load_sessions(*store_);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  ASSERT_TRUE(save_sessions(*store_, "kimlikA+/b", R"(["p1"])"));
  const auto first = raw();
  ASSERT_TRUE(save_sessions(*store_, "kimlikA+/b", R"(["p1","p2"])"));
  const auto second = raw();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].first, first[0].first);
  EXPECT_NE(second[0].second, first[0].second);  // fresh nonce
  EXPECT_EQ(second[0].first.size(), 32u);
  // The tag must not show the identity key in the clear, since the tag column itself is not
  // sealed.
  EXPECT_EQ(second[0].first.find("kimlik"), std::string::npos);

  ASSERT_TRUE(save_sessions(*store_, "kimlikB", "[]"));
  auto rows = load_sessions(*store_);
  ASSERT_TRUE(rows) << rows.error().text();
  // Rows are sorted by identity key before comparing, so the test does not depend on the order
  // load_sessions returns, which need not follow the names.
  std::sort(rows->begin(), rows->end(), [](auto& a, auto& b) { return a.identity_key < b.identity_key; });
  EXPECT_EQ(*rows, (std::vector<SessionRow>{{"kimlikA+/b", R"(["p1","p2"])"}, {"kimlikB", "[]"}}));
}

TEST_F(Sessions, PeerMovedToAnotherRowOrCutShortFailsTheLoad) {
  ASSERT_TRUE(save_sessions(*store_, "kimlikA", "[]"));
  ASSERT_TRUE(save_sessions(*store_, "kimlikB", "[]"));
  const auto rows = raw();
  auto set_peer = [&](const std::string& tag, const std::vector<std::uint8_t>& peer) {
    ASSERT_TRUE(sqlite::run(store_->lock().conn(), "UPDATE sessions SET peer = ? WHERE tag = ?", peer, tag));
  };
  // The peer value is intact but was sealed for the other row's tag, so it fails to open. One such
  // row fails the whole load, unlike the outbox, which sets bad rows aside.
  set_peer(rows[0].first, rows[1].second);
  EXPECT_EQ(load_error(), "yerel kayıt çözülemedi");
  // Ten bytes are fewer than the 24-byte nonce, so this is reported as malformed before any
  // decryption.
  set_peer(rows[0].first, std::vector<std::uint8_t>(10));
  EXPECT_EQ(load_error(), "bozuk kayıt");
}

}  // namespace
}  // namespace lumbrio::store::testing
