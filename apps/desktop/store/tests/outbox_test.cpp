// Outbox rows keep their queue order; items read back as written; a damaged
// row is set aside and the rest still load.
#include "apps/desktop/store/outbox.h"
#include "tests/support/temp_profile.h"
#include "apps/desktop/store/typed_record.h"

#include <string>
#include <utility>
#include <vector>

namespace lumbrio::store::testing::outbox_test {
namespace {

// Exercises the outbox functions against a real store in a temporary profile. Tests add, change or
// remove rows through the outbox API, then compare queue(), which joins what outbox_load returns
// with the seq column read straight from the table. Rows are sealed under the store's data key
// with "out:" plus the row id as associated data, so sealed() and plaintext() can inspect a row
// from below, and set_sealed() can plant a damaged value beneath the API. SetUp opens the store,
// so the helpers can use store_ from the first line of a test.
proto::Payload text(std::string body) {
  proto::payload::Text t;
  t.id = "m";
  t.to = "ayse";
  t.body = std::move(body);
  t.ts = 1;
  return t;
}

OutboxItem text_item(std::string body) { return {"ayse", text(std::move(body)), std::nullopt, std::nullopt}; }

class Outbox : public TempProfile {
 protected:
  void SetUp() override { open(); }

  void insert(std::string_view id, std::string body) { ASSERT_TRUE(outbox_insert(*store_, id, text_item(body))); }

  // "id@seq=body" of every row in queue order.
  std::vector<std::string> queue() {
    // A failed load becomes a single "error: ..." entry, so a comparison with the expected queue
    // fails and shows the reason in its output.
    auto rows = outbox_load(*store_);
    if (!rows) return {"error: " + rows.error().text()};
    std::vector<std::string> out;
    for (const auto& [id, item] : rows->items) {
      // The seq number comes from its own query because the loaded pairs carry just the id and the
      // item.
      auto seq = sqlite::Statement::prepare(store_->lock().conn(), "SELECT seq FROM outbox WHERE id = ?", id).value();
      EXPECT_TRUE(seq.step().value());
      out.push_back(id + "@" + std::to_string(seq.column_int64(0).value()) + "=" +
                    std::get<proto::payload::Text>(item.payload).body);
    }
    // Unreadable ids come after the readable rows whatever their seq, so a bad row with seq 2 is
    // listed behind a good one with seq 3.
    for (const auto& id : rows->unreadable_ids) out.push_back(id + ": unreadable");
    return out;
  }
  std::vector<std::uint8_t> sealed(std::string_view id) {
    auto stmt = sqlite::Statement::prepare(store_->lock().conn(), "SELECT data FROM outbox WHERE id = ?", id).value();
    EXPECT_TRUE(stmt.step().value());
    const auto blob = stmt.column_blob(0).value();
    return {blob.begin(), blob.end()};
  }
  void set_sealed(std::string_view id, const std::vector<std::uint8_t>& data) {
    ASSERT_TRUE(sqlite::run(store_->lock().conn(), "UPDATE outbox SET data = ? WHERE id = ?", data, id));
  }
  std::string plaintext(std::string_view id) {
    // The associated data must match what outbox_insert sealed with; a different prefix or id
    // makes open_record fail, and its error text is returned in place of the JSON.
    auto plain = open_record(store_->data_key(), "out:" + std::string(id), sealed(id));
    return plain ? std::string(plain->view()) : plain.error().text();
  }
};

TEST_F(Outbox, SeqFollowsInsertOrderAndReinsertMovesToTheEnd) {
  EXPECT_TRUE(queue().empty());
  insert("X", "x1");
  insert("Y", "y1");
  insert("Z", "z1");
  EXPECT_EQ(queue(), (std::vector<std::string>{"X@1=x1", "Y@2=y1",
                                               "Z@3=z1"}));
  // Inserting an id that exists replaces its row and gives it a new seq after the current highest:
  // with 1, 2 and 3 taken, X leaves 1 and returns as 4. The gap at 1 is not closed.
  insert("X", "x2");
  EXPECT_EQ(queue(), (std::vector<std::string>{"Y@2=y1", "Z@3=z1",
                                               "X@4=x2"}));
}

TEST_F(Outbox, UpdateKeepsThePlaceAndMissingRowsAreNoError) {
  insert("X", "x1");
  insert("Y", "y1");
  ASSERT_TRUE(outbox_update(*store_, "X", text_item("x2")));
  // No row has this id, so the update must succeed without adding one; the queue check below would
  // show a stray row.
  ASSERT_TRUE(outbox_update(*store_, "yok", text_item("n")));
  ASSERT_TRUE(outbox_delete(*store_, "yok"));
  EXPECT_EQ(queue(), (std::vector<std::string>{"X@1=x2", "Y@2=y1"}));
}

// Numbering depends on the rows present, not on a lasting counter: Z gets 1 although 1 and 2 were
// used before.
TEST_F(Outbox, EmptiedQueueStartsAgainAtOne) {
  insert("X", "x1");
  insert("Y", "y1");
  ASSERT_TRUE(outbox_delete(*store_, "X"));
  ASSERT_TRUE(outbox_delete(*store_, "Y"));
  insert("Z", "z1");
  EXPECT_EQ(queue(), (std::vector<std::string>{"Z@1=z1"}));
}

TEST_F(Outbox, OptionalMembersAreWrittenAndReadAsTheyWere) {
  const struct {
    const char* what;
    OutboxItem item;
    const char* json;
  } cases[] = {
      {"control payload: message_id null, no recipients", {"ayse", proto::payload::Typing{}, {}, {}},
       R"({"peer":"ayse","payload":{"k":"typing"},"message_id":null})"},
      {"group send with recipients left", {"g1", text("a"), "m1", std::vector<std::string>{"u1", "u2"}},
       R"({"peer":"g1","payload":{"k":"text","id":"m","to":"ayse","body":"a","ts":1},"message_id":"m1",)"
       R"("recipients":["u1","u2"]})"},
      {"every member served: an empty list, not absent", {"g1", text("a"), "m1", std::vector<std::string>{}},
       R"({"peer":"g1","payload":{"k":"text","id":"m","to":"ayse","body":"a","ts":1},"message_id":"m1",)"
       R"("recipients":[]})"},
  };
  for (const auto& c : cases) {
    // The same id "r" serves each case, so the insert replaces the previous case's row and the
    // load below still finds exactly one item.
    ASSERT_TRUE(outbox_insert(*store_, "r", c.item)) << c.what;
    // Compares the exact stored JSON, which fixes key order and shows that an absent message_id is
    // written as null while absent recipients leave the key out.
    EXPECT_EQ(plaintext("r"), c.json) << c.what;
    auto rows = outbox_load(*store_);
    ASSERT_TRUE(rows && rows->items.size() == 1) << c.what;
    EXPECT_EQ(rows->items[0].second, c.item) << c.what;
  }
}

TEST_F(Outbox, ABadRowIsSetAsideAndTheRestLoad) {
  insert("X", "x1");
  insert("Y", "y1");
  insert("Z", "z1");
  const std::string no_payload = R"({"peer":"ayse","message_id":null})";
  const std::string unknown_kind = R"({"peer":"ayse","payload":{"k":"yeni"}})";
  // The first two values fail to open. The last two are sealed with the right key and id, so they
  // open and are rejected for their content instead.
  const struct {
    const char* what;
    std::vector<std::uint8_t> data;
  } cases[] = {
      {"too short to open", std::vector<std::uint8_t>(23)},
      {"sealed for another row id", sealed("X")},
      {"no payload", seal_record(store_->data_key(), "out:Y", as_bytes(no_payload))},
      {"an unknown kind", seal_record(store_->data_key(), "out:Y", as_bytes(unknown_kind))},
  };
  for (const auto& c : cases) {
    // Just the data column changes, so Y keeps seq 2 and its neighbours stay at 1 and 3. Y is
    // overwritten again in the next round, with no reset needed.
    set_sealed("Y", c.data);
    EXPECT_EQ(queue(), (std::vector<std::string>{"X@1=x1", "Z@3=z1", "Y: unreadable"})) << c.what;
  }
}

}  // namespace
}  // namespace lumbrio::store::testing::outbox_test
