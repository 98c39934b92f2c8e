// Outbox rows keep their queue order; a damaged row fails the whole load.
#include "apps/desktop/store/outbox.h"
#include "apps/desktop/store/tests/temp_profile.h"

#include <string>
#include <utility>
#include <vector>

namespace lumbrio::store::testing {
namespace {

class Outbox : public TempProfile {
 protected:
  void SetUp() override { open(); }

  void insert(std::string_view id, std::string_view body) {
    ASSERT_TRUE(outbox_insert_bytes(*store_, id, as_bytes(body)));
  }
  // (id, seq, plaintext) of every row in queue order.
  std::vector<std::string> queue() {
    std::vector<std::string> out;
    auto rows = outbox_load_bytes(*store_);
    if (!rows) return {"error: " + rows.error().text()};
    auto seqs = sqlite::Statement::prepare(store_->lock().conn(), "SELECT seq FROM outbox ORDER BY seq").value();
    for (const auto& row : *rows) {
      EXPECT_TRUE(seqs.step().value());
      out.push_back(row.id + "@" + std::to_string(seqs.column_int64(0).value()) + "=" +
                    std::string(row.plaintext.begin(), row.plaintext.end()));
    }
    return out;
  }
  void set_raw(std::string_view id, const std::vector<std::uint8_t>& data) {
    ASSERT_TRUE(sqlite::run(store_->lock().conn(), "UPDATE outbox SET data = ? WHERE id = ?", data, id));
  }
};

TEST_F(Outbox, SeqFollowsInsertOrderAndReinsertMovesToTheEnd) {
  EXPECT_TRUE(queue().empty());
  insert("X", "x1");
  insert("Y", "y1");
  insert("Z", "z1");
  EXPECT_EQ(queue(), (std::vector<std::string>{"X@1=x1", "Y@2=y1", "Z@3=z1"}));
  insert("X", "x2");
  EXPECT_EQ(queue(), (std::vector<std::string>{"Y@2=y1", "Z@3=z1", "X@4=x2"}));
}

TEST_F(Outbox, UpdateKeepsThePlaceAndMissingRowsAreNoError) {
  insert("X", "x1");
  insert("Y", "y1");
  ASSERT_TRUE(outbox_update_bytes(*store_, "X", as_bytes("x2")));
  ASSERT_TRUE(outbox_update_bytes(*store_, "nope", as_bytes("n")));
  ASSERT_TRUE(outbox_delete(*store_, "nope"));
  EXPECT_EQ(queue(), (std::vector<std::string>{"X@1=x2", "Y@2=y1"}));
}

TEST_F(Outbox, EmptiedQueueStartsAgainAtOne) {
  insert("X", "x1");
  insert("Y", "y1");
  ASSERT_TRUE(outbox_delete(*store_, "X"));
  ASSERT_TRUE(outbox_delete(*store_, "Y"));
  insert("Z", "z1");
  EXPECT_EQ(queue(), (std::vector<std::string>{"Z@1=z1"}));
}

TEST_F(Outbox, OneBadRowFailsTheWholeLoad) {
  insert("X", "x1");
  insert("Y", "y1");
  set_raw("Y", std::vector<std::uint8_t>(23));
  EXPECT_EQ(queue(), (std::vector<std::string>{"error: bozuk kayıt"}));

  // A record sealed for another row id does not open in this one.
  auto x = sqlite::Statement::prepare(store_->lock().conn(), "SELECT data FROM outbox WHERE id = 'X'").value();
  ASSERT_TRUE(x.step().value());
  const auto blob = x.column_blob(0).value();
  set_raw("Y", {blob.begin(), blob.end()});
  EXPECT_EQ(queue(), (std::vector<std::string>{"error: yerel kayıt çözülemedi"}));
}

}  // namespace
}  // namespace lumbrio::store::testing
