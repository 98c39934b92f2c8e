// kv rows: replaced in place, bound to their key, damaged values refused.
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/tests/temp_profile.h"

#include <string>
#include <vector>

namespace lumbrio::store::testing {
namespace {

class Kv : public TempProfile {
 protected:
  void SetUp() override { open(); }

  std::vector<std::uint8_t> raw(std::string_view key) {
    auto locked = store_->lock();
    auto stmt = sqlite::Statement::prepare(locked.conn(), "SELECT v FROM kv WHERE k = ?", key).value();
    EXPECT_TRUE(stmt.step().value());
    auto blob = stmt.column_blob(0).value();
    return {blob.begin(), blob.end()};
  }
  void set_raw(std::string_view key, const std::vector<std::uint8_t>& value) {
    auto locked = store_->lock();
    ASSERT_TRUE(sqlite::run(locked.conn(), "INSERT OR REPLACE INTO kv (k, v) VALUES (?, ?)", key, value));
  }
  std::string get(std::string_view key) {
    auto value = kv_get_bytes(*store_, key);
    if (!value) return "error: " + value.error().text();
    if (!*value) return "absent";
    return std::string((*value)->begin(), (*value)->end());
  }
};

TEST_F(Kv, FreshKeyIsAbsentAndSecondWriteReplacesTheFirst) {
  EXPECT_EQ(get("name"), "absent");
  ASSERT_TRUE(kv_put_bytes(*store_, "name", as_bytes(R"("Ali")")));
  ASSERT_TRUE(kv_put_bytes(*store_, "name", as_bytes(R"("Ayşe")")));
  EXPECT_EQ(get("name"), R"("Ayşe")");
  auto count = sqlite::Statement::prepare(store_->lock().conn(), "SELECT COUNT(*) FROM kv").value();
  ASSERT_TRUE(count.step().value());
  EXPECT_EQ(count.column_int64(0).value(), 1);
}

TEST_F(Kv, DamagedOrMovedValuesDoNotOpen) {
  ASSERT_TRUE(kv_put_bytes(*store_, "name", as_bytes(R"("Ayşe")")));
  set_raw("about", raw("name"));
  EXPECT_EQ(get("about"), "error: yerel kayıt çözülemedi");
  set_raw("about", std::vector<std::uint8_t>(23, 1));
  EXPECT_EQ(get("about"), "error: bozuk kayıt");
  set_raw("about", std::vector<std::uint8_t>(24, 1));
  EXPECT_EQ(get("about"), "error: yerel kayıt çözülemedi");
  EXPECT_EQ(get("name"), R"("Ayşe")");
}

}  // namespace
}  // namespace lumbrio::store::testing
