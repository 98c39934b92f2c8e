// kv rows: replaced in place, bound to their key, damaged values refused, and
// the typed accessors over them.
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/transaction.h"
#include "tests/support/temp_profile.h"

#include <functional>
#include <string>
#include <vector>

namespace lumbrio::store::testing {
namespace {

// Exercises the kv table at three depths: the typed accessors, the JSON text beneath them through
// set_plain() and plain(), and the sealed bytes of a row through set_raw() and raw(). Writing at a
// lower depth and reading at a higher one yields states that the typed writers would not produce,
// such as a row moved from another key or a value of the wrong type. plain() and shown() turn a
// failure, an absent value and a present one into strings, so one comparison tells them apart.
class Kv : public TempProfile {
 protected:
  void SetUp() override { open(); }

  // The key must have a row. The bytes are copied out because SQLite's blob memory does not
  // outlive the statement.
  std::vector<std::uint8_t> raw(std::string_view key) {
    auto stmt = sqlite::Statement::prepare(store_->lock().conn(), "SELECT v FROM kv WHERE k = ?", key).value();
    EXPECT_TRUE(stmt.step().value());
    auto blob = stmt.column_blob(0).value();
    return {blob.begin(), blob.end()};
  }
  // Skips the sealing, so the row holds exactly these bytes.
  void set_raw(std::string_view key, const std::vector<std::uint8_t>& value) {
    ASSERT_TRUE(sqlite::run(store_->lock().conn(), "INSERT OR REPLACE INTO kv (k, v) VALUES (?, ?)", key, value));
  }
  // Seals the text properly, so the value opens and only its JSON can be at fault.
  void set_plain(std::string_view key, std::string_view json) { ASSERT_TRUE(kv_put_bytes(*store_, key, as_bytes(json))); }
  std::string plain(std::string_view key) {
    auto value = kv_get_bytes(*store_, key);
    if (!value) return "error: " + value.error().text();
    if (!*value) return "absent";
    return std::string((*value)->view());
  }
  // Serves bool and string results. The branch is chosen at compile time because a bool cannot be
  // returned as a string.
  template <class T>
  static std::string shown(const Result<std::optional<T>>& r) {
    if (!r) return "error: " + r.error().text();
    if (!*r) return "absent";
    if constexpr (std::is_same_v<T, bool>) return **r ? "true" : "false";
    else return **r;
  }
};

TEST_F(Kv, FreshKeyIsAbsentAndSecondWriteReplacesTheFirst) {
  EXPECT_EQ(shown(kv_get_string(*store_, kv_keys::NAME)), "absent");
  EXPECT_EQ(shown(kv_get_bool(*store_, kv_keys::TRUSTED_V1)), "absent");
  auto settings = kv_get_settings(*store_);
  ASSERT_TRUE(settings);
  EXPECT_FALSE(*settings);

  ASSERT_TRUE(kv_set_string(*store_, kv_keys::NAME, "Ali"));
  ASSERT_TRUE(kv_set_string(*store_, kv_keys::NAME, "Ayşe \"Çiçek\""));
  EXPECT_EQ(shown(kv_get_string(*store_, kv_keys::NAME)), "Ayşe \"Çiçek\"");
  // The stored text is a JSON string, with its outer quotes and the inner ones escaped.
  EXPECT_EQ(plain(kv_keys::NAME), R"("Ayşe \"Çiçek\"")");
  auto count = sqlite::Statement::prepare(store_->lock().conn(), "SELECT COUNT(*) FROM kv").value();
  ASSERT_TRUE(count.step().value());
  EXPECT_EQ(count.column_int64(0).value(), 1);
}

TEST_F(Kv, DamagedOrMovedValuesDoNotOpen) {
  ASSERT_TRUE(kv_set_string(*store_, kv_keys::NAME, "Ayşe"));
  // The bytes are undamaged, but sealing ties them to the key they were written under.
  set_raw(kv_keys::ABOUT, raw(kv_keys::NAME));
  EXPECT_EQ(shown(kv_get_string(*store_, kv_keys::ABOUT)), "error: yerel kayıt çözülemedi");
  set_raw(kv_keys::ABOUT, std::vector<std::uint8_t>(23, 1));
  EXPECT_EQ(shown(kv_get_string(*store_, kv_keys::ABOUT)), "error: bozuk kayıt");
  // One byte more passes the length check, as a nonce with nothing after it, and then fails to
  // open, hence the other error.
  set_raw(kv_keys::ABOUT, std::vector<std::uint8_t>(24, 1));
  EXPECT_EQ(shown(kv_get_string(*store_, kv_keys::ABOUT)), "error: yerel kayıt çözülemedi");
  EXPECT_EQ(shown(kv_get_string(*store_, kv_keys::NAME)), "Ayşe");
}

TEST_F(Kv, StoredJsonReadsByItsType) {
  // Columns count from 1. The quoted merhaba takes nine characters, so the x after it is in column
  // 10, while the type errors point to the last character of the value: 4 for null, 6 for "true"
  // with its quotes.
  const struct {
    const char* what;
    std::string_view key;
    const char* stored;
    bool as_bool;
    const char* read;
  } cases[] = {
      {"null text reads as absent", kv_keys::USERNAME, "null", false, "absent"},
      {"null flag is a type error", kv_keys::TRUSTED_V1, "null", true,
       "error: invalid type: null, expected a boolean at line 1 column 4"},
      {"false is a value, not absent", kv_keys::TRAY_HINT, "false", true, "false"},
      {"a line feed may follow", kv_keys::ABOUT, "\"merhaba\"\n", false, "merhaba"},
      {"anything else may not", kv_keys::ABOUT, "\"merhaba\"x", false,
       "error: trailing characters at line 1 column 10"},
      {"a flag given a text", kv_keys::AUTOSTART_INIT, "\"true\"", true,
       "error: invalid type: string \"true\", expected a boolean at line 1 column 6"},
  };
  for (const auto& c : cases) {
    set_plain(c.key, c.stored);
    const std::string read =
        c.as_bool ? shown(kv_get_bool(*store_, c.key)) : shown(kv_get_string(*store_, c.key));
    EXPECT_EQ(read, c.read) << c.what;
  }
}

TEST_F(Kv, TypedWritersStoreCompactJson) {
  ASSERT_TRUE(kv_set_bool(*store_, kv_keys::UNPARK_PENDING, false));
  EXPECT_EQ(plain(kv_keys::UNPARK_PENDING), "false");
  // An empty optional is stored as a null row and does not remove the key.
  ASSERT_TRUE(kv_put(*store_, kv_keys::USERNAME, std::optional<std::string>()));
  EXPECT_EQ(plain(kv_keys::USERNAME), "null");
  ASSERT_TRUE(kv_set_account(*store_, "pickle/+="));
  EXPECT_EQ(shown(kv_get_string(*store_, kv_keys::ACCOUNT)), "pickle/+=");

  // The repeated m1 is kept: this is an ordered list, not a set.
  const std::vector<std::string> uploads = {"m1", "m2", "m1"};
  ASSERT_TRUE(kv_set_pending_uploads(*store_, uploads));
  EXPECT_EQ(plain(kv_keys::PENDING_UPLOADS), R"(["m1","m2","m1"])");
  auto back = kv_get_pending_uploads(*store_);
  ASSERT_TRUE(back && *back);
  EXPECT_EQ(**back, uploads);
}

TEST_F(Kv, AvatarTellsNoRowNullAndPhotoApart) {
  // The result has three layers: whether the read worked, whether there is a row, and whether the
  // row holds a photo or null. A removed avatar thus stays distinct from one that was never set.
  auto none = kv_get_avatar(*store_);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  MyAvatar photo;
  photo.r.blob = "b1";
  photo.r.size = 7;
  photo.r.mime = "image/jpeg";
  photo.uploaded_at = 1700000000000;
  ASSERT_TRUE(kv_set_avatar(*store_, photo));
  auto stored = kv_get_avatar(*store_);
  ASSERT_TRUE(stored && *stored && **stored);
  EXPECT_EQ(***stored, photo);

  ASSERT_TRUE(kv_set_avatar(*store_, std::nullopt));
  EXPECT_EQ(plain(kv_keys::AVATAR), "null");
  auto removed = kv_get_avatar(*store_);
  ASSERT_TRUE(removed && *removed);
  EXPECT_FALSE(**removed);

  set_plain(kv_keys::AVATAR, R"({"r":{"blob":"b","key":"k","nonce":"n","sha256":"s","size":1,"name":"a","mime":"m"},)"
                             R"("uploaded_at":9223372036854775808})");
  auto out_of_range = kv_get_avatar(*store_);
  ASSERT_FALSE(out_of_range);
  // rfind from position 0 tests for a prefix, leaving out the position that follows the message.
  EXPECT_EQ(out_of_range.error().text().rfind("invalid value: integer `9223372036854775808`, expected i64", 0), 0u);
  set_plain(kv_keys::AVATAR, R"({"uploaded_at":1})");
  // The closing brace is character 17, where the missing `r` is noticed.
  EXPECT_EQ(kv_get_avatar(*store_).error().text(), "missing field `r` at line 1 column 17");
}

TEST_F(Kv, AnUnreadableListMovesAsideOnceAndReadsAsAbsent) {
  using List = std::vector<std::string>;
  const auto key = kv_keys::REMINDERS;
  // Reading has a side effect here: a value that cannot be read is moved to unreadable_key(key)
  // before "absent" comes back.
  auto read = [&] {
    auto r = kv_get_or_set_aside<List>(*store_, key);
    if (!r) return "error: " + r.error().text();
    if (!*r) return std::string("absent");
    return proto::json::to_json(**r);
  };
  const struct {
    const char* what;
    std::function<void()> damage;
  } cases[] = {
      {"a value that does not open", [&] { set_raw(key, std::vector<std::uint8_t>(40, 1)); }},
      {"a value moved from another key",
       [&] {
         ASSERT_TRUE(kv_set_string(*store_, kv_keys::NAME, "Ayşe"));
         set_raw(key, raw(kv_keys::NAME));
       }},
      {"a value that is no list", [&] { set_plain(key, R"({"a":1})"); }},
  };
  for (const auto& c : cases) {
    c.damage();
    // Taken before the read, which empties this row.
    const auto bad = raw(key);
    EXPECT_EQ(read(), "absent") << c.what;
    // The same spare key serves every case, so each move replaces what the last one left there.
    EXPECT_EQ(raw(unreadable_key(key)), bad) << c.what << ": kept as it was";
    EXPECT_EQ(plain(key), "absent") << c.what << ": the next read has nothing to move";
  }
  set_plain(key, R"(["a"])");
  EXPECT_EQ(read(), R"(["a"])");

  // A value saved after the damaged one was read stays where it is.
  ASSERT_TRUE(kv_set_aside(*store_, key, std::vector<std::uint8_t>(40, 1), Error("bozuk")));
  EXPECT_EQ(read(), R"(["a"])");

  // Read inside a transaction, as the lists' changes read it: the move is
  // part of it, kept with its commit and undone with its rollback.
  const std::vector<std::uint8_t> kept(40, 2), rolled_back(40, 3);
  for (const auto* bad : {&kept, &rolled_back}) {
    // Written before the transaction begins, so a rollback returns to this value and not to an
    // earlier one.
    set_raw(key, *bad);
    Transaction tx(*store_);
    ASSERT_TRUE(tx.begun());
    EXPECT_EQ(read(), "absent");
    // The second pass leaves the scope without a commit, and the transaction's end undoes the
    // move.
    if (bad == &kept) {
      ASSERT_TRUE(tx.commit());
    }
  }
  // The second move was undone together with its write to the spare key, so the first value is
  // still there.
  EXPECT_EQ(raw(unreadable_key(key)), kept);
  EXPECT_EQ(raw(key), rolled_back) << "the rollback put it back";
  EXPECT_EQ(read(), "absent") << "and the next read moves it";
  EXPECT_EQ(raw(unreadable_key(key)), rolled_back);

  // A missing table is a failure of the database, not a damaged value, so it must not be passed
  // off as "absent".
  ASSERT_TRUE(store_->lock().conn().exec("DROP TABLE kv"));
  EXPECT_EQ(read(), "error: no such table: kv") << "only the database's own errors reach the caller";
}

}  // namespace
}  // namespace lumbrio::store::testing
