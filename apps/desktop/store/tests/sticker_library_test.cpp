// The sticker library in kv "stickers": an absent record is the empty library,
// an unreadable one is an error, so no caller saves a fresh one over it.
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/sticker_library.h"
#include "tests/support/temp_profile.h"
#include "proto/tests/record_cases.h"

#include <gtest/gtest.h>

#include <string>

namespace lumbrio::store::testing {
namespace {

class StickerLibrary : public TempProfile {
 protected:
  void SetUp() override { open(); }

  void store_plain(std::string_view json) { ASSERT_TRUE(kv_put_bytes(*store_, kv_keys::STICKERS, as_bytes(json))); }
  std::string stored_plain() {
    auto plain = kv_get_bytes(*store_, kv_keys::STICKERS);
    if (!plain) return "error: " + plain.error().text();
    if (!*plain) return "absent";
    return std::string((*plain)->view());
  }
  std::string loaded() {
    auto lib = load_sticker_library(*store_);
    return lib ? proto::json::to_json(*lib) : "error: " + lib.error().text();
  }
};

Item sticker(std::string id, std::string name = "") {
  proto::FileRef r = proto::testing::photo_ref();
  r.sticker = true;
  return {std::move(id), r, 0, std::move(name)};
}

constexpr std::string_view EMPTY_LIB = R"({"packs":[],"gifs":[],"favorites":[],"recents":[],"builtin":{}})";

TEST_F(StickerLibrary, ANewProfileHasTheEmptyLibrary) {
  EXPECT_EQ(loaded(), EMPTY_LIB);
  ASSERT_TRUE(save_sticker_library(*store_, load_sticker_library(*store_).value()));
  EXPECT_EQ(stored_plain(), EMPTY_LIB);
}

TEST_F(StickerLibrary, RoundTripsWithBuiltinsInKeyOrder) {
  Lib lib;
  lib.packs = {{"kaydedilenler", "Kaydedilenler", {sticker("s1", "kedi")}}};
  lib.gifs = {{"g1", proto::testing::photo_ref(), 1700000000000, ""}};
  lib.favorites = {"s1"};
  lib.recents = {"s1", "b2"};
  lib.builtin = {{"1f600", sticker("b2")}, {"1f44d", sticker("b1")}, {"1F44D", sticker("b0")}};
  ASSERT_TRUE(save_sticker_library(*store_, lib));
  EXPECT_EQ(load_sticker_library(*store_).value(), lib);
  const std::string plain = stored_plain();
  EXPECT_LT(plain.find("\"1F44D\""), plain.find("\"1f44d\"")) << plain;
  EXPECT_LT(plain.find("\"1f44d\""), plain.find("\"1f600\"")) << plain;
  EXPECT_NE(plain.find(R"("uploaded_at":1700000000000,"name":"")"), std::string::npos) << plain;
}

TEST_F(StickerLibrary, StoredFormsReadByTheirRules) {
  const std::string item = R"({"id":"s1","r":)" + std::string(proto::testing::PHOTO_REF_JSON) + "}";
  const std::string item_read = R"({"id":"s1","r":)" + std::string(proto::testing::PHOTO_REF_JSON) +
                                R"(,"uploaded_at":0,"name":""})";
  const struct {
    const char* what;
    std::string stored;
    std::string loaded;
  } cases[] = {
      {"only packs: the rest empty", R"({"packs":[]})", std::string(EMPTY_LIB)},
      {"an item without upload time or name", R"({"packs":[{"id":"p","name":"P","items":[)" + item + "]}]}",
       R"({"packs":[{"id":"p","name":"P","items":[)" + item_read +
           R"(]}],"gifs":[],"favorites":[],"recents":[],"builtin":{}})"},
      {"no packs is unreadable", R"({"gifs":[]})", "error: missing field `packs` at line 1 column 11"},
      {"a pack without items", R"({"packs":[{"id":"p","name":"P"}]})", "error: missing field `items` at line 1 column 31"},
      {"trailing text", std::string(EMPTY_LIB) + "x", "error: trailing characters at line 1 column 64"},
  };
  for (const auto& c : cases) {
    store_plain(c.stored);
    EXPECT_EQ(loaded(), c.loaded) << c.what;
  }
}

TEST_F(StickerLibrary, AnUnreadableLibraryOrADatabaseErrorIsAnError) {
  ASSERT_TRUE(save_sticker_library(*store_, Lib{{{"p", "Paket", {sticker("s1")}}}, {}, {}, {}, {}}));
  ASSERT_TRUE(sqlite::run(store_->lock().conn(), "UPDATE kv SET v = ? WHERE k = ?",
                          std::vector<std::uint8_t>(30, 1), kv_keys::STICKERS));
  EXPECT_EQ(loaded(), "error: yerel kayıt çözülemedi");
  ASSERT_TRUE(sqlite::run(store_->lock().conn(), "UPDATE kv SET v = ? WHERE k = ?",
                          std::vector<std::uint8_t>(3, 1), kv_keys::STICKERS));
  EXPECT_EQ(loaded(), "error: bozuk kayıt");
  ASSERT_TRUE(store_->lock().conn().exec("DROP TABLE kv"));
  EXPECT_EQ(loaded(), "error: no such table: kv");
}

}  // namespace
}  // namespace lumbrio::store::testing
