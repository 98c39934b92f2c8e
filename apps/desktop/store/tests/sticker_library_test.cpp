// The sticker library in kv "stickers": an absent record is the empty library,
// and so is an unreadable one, which is moved aside.
#include "apps/desktop/store/kv.h"
#include "apps/desktop/store/sticker_library.h"
#include "tests/support/temp_profile.h"
#include "proto/tests/record_cases.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace lumbrio::store::testing {
namespace {

// Checks the sticker library twice over: as a record saved to and loaded from the profile's kv
// store, and as a plain value edited in memory. The fixture opens the store before a test, and its
// helpers put raw JSON under the record's key or turn what comes back into one comparable string.
// The edit, lookup and view tests need no store: they build a library from the small item and pack
// builders, call one function and compare the result. Most expectations are exact JSON text, so
// field order and written defaults count as part of the format.
class StickerLibrary : public TempProfile {
 protected:
  void SetUp() override { open(); }

  // Goes around save_sticker_library, so a test can store text that the serializer would not
  // write. A failed ASSERT here returns from this helper alone, not from the test that called it.
  void store_plain(std::string_view json) { ASSERT_TRUE(kv_put_bytes(*store_, kv_keys::STICKERS, as_bytes(json))); }
  // Folds three outcomes into one string: a failed read, a missing record and the stored JSON, so
  // a test can tell them apart with one comparison.
  std::string stored_plain() {
    auto plain = kv_get_bytes(*store_, kv_keys::STICKERS);
    if (!plain) return "error: " + plain.error().text();
    if (!*plain) return "absent";
    return std::string((*plain)->view());
  }
  // Written back to JSON after the load, so defaults filled in while reading show up in the
  // comparison.
  std::string loaded() {
    auto lib = load_sticker_library(*store_);
    return lib ? proto::json::to_json(*lib) : "error: " + lib.error().text();
  }
};

// The 0 is the upload time. The sticker flag is set here, and the target test overrides it.
Item sticker(std::string id, std::string name = "") {
  proto::FileRef r = proto::testing::photo_ref();
  r.sticker = true;
  return {std::move(id), r, 0, std::move(name)};
}

constexpr std::string_view EMPTY_LIB = R"({"packs":[],"gifs":[],"favorites":[],"recents":[],"builtin":{}})";

TEST_F(StickerLibrary, ANewProfileHasTheEmptyLibrary) {
  EXPECT_EQ(loaded(), EMPTY_LIB);
  // An empty library is saved with all its fields written out, not as a missing record or a bare
  // object.
  ASSERT_TRUE(save_sticker_library(*store_, load_sticker_library(*store_).value()));
  EXPECT_EQ(stored_plain(), EMPTY_LIB);
}

TEST_F(StickerLibrary, RoundTripsWithBuiltinsInKeyOrder) {
  Lib lib;
  lib.packs = {{"kaydedilenler", "Kaydedilenler", {sticker("s1", "kedi")}}};
  lib.gifs = {{"g1", proto::testing::photo_ref(), 1700000000000, ""}};
  lib.favorites = {"s1"};
  lib.recents = {"s1", "b2"};
  // Given out of order on purpose, with two keys that differ in case alone. Byte order puts 'F'
  // before 'f' and '4' before '6', so the text must hold 1F44D, 1f44d, 1f600.
  lib.builtin = {{"1f600", sticker("b2")}, {"1f44d", sticker("b1")}, {"1F44D", sticker("b0")}};
  ASSERT_TRUE(save_sticker_library(*store_, lib));
  EXPECT_EQ(load_sticker_library(*store_).value(), lib);
  const std::string plain = stored_plain();
  EXPECT_LT(plain.find("\"1F44D\""), plain.find("\"1f44d\"")) << plain;
  EXPECT_LT(plain.find("\"1f44d\""), plain.find("\"1f600\"")) << plain;
  // g1 has no name, yet the empty name is still written.
  EXPECT_NE(plain.find(R"("uploaded_at":1700000000000,"name":"")"), std::string::npos) << plain;
}

TEST_F(StickerLibrary, StoredFormsReadByTheirRules) {
  const std::string item = R"({"id":"s1","r":)" + std::string(proto::testing::PHOTO_REF_JSON) + "}";
  const std::string item_read = R"({"id":"s1","r":)" + std::string(proto::testing::PHOTO_REF_JSON) +
                                R"(,"uploaded_at":0,"name":""})";
  // "set aside" is a marker for the outcome, not text that a load returns.
  const struct {
    const char* what;
    std::string stored;
    std::string loaded;
  } cases[] = {
      {"only packs: the rest empty", R"({"packs":[]})", std::string(EMPTY_LIB)},
      {"an item without upload time or name", R"({"packs":[{"id":"p","name":"P","items":[)" + item + "]}]}",
       R"({"packs":[{"id":"p","name":"P","items":[)" + item_read +
           R"(]}],"gifs":[],"favorites":[],"recents":[],"builtin":{}})"},
      {"no packs is unreadable", R"({"gifs":[]})", "set aside"},
      {"a pack without items", R"({"packs":[{"id":"p","name":"P"}]})", "set aside"},
      {"trailing text", std::string(EMPTY_LIB) + "x", "set aside"},
  };
  for (const auto& c : cases) {
    store_plain(c.stored);
    const std::string got = loaded();
    // An unreadable record shows as two things together: its key is gone and the load gave the
    // empty library. The first case also loads empty, but its record stays in place, so its JSON
    // is compared as it is. The load has to come before this look at the key, since it is the load
    // that moves the record.
    EXPECT_EQ(stored_plain() == "absent" && got == EMPTY_LIB ? "set aside" : got, c.loaded) << c.what;
  }
}

TEST_F(StickerLibrary, AnUnreadableLibraryStartsEmptyAndOnlyADatabaseErrorIsAnError) {
  // The UPDATE below changes an existing row, so a record has to be saved first.
  ASSERT_TRUE(save_sticker_library(*store_, Lib{{{"p", "Paket", {sticker("s1")}}}, {}, {}, {}, {}}));
  // Put straight into the column, past kv_put_bytes, so the stored value itself is bad and not
  // merely the JSON inside it.
  const std::vector<std::uint8_t> damaged(30, 1);
  ASSERT_TRUE(sqlite::run(store_->lock().conn(), "UPDATE kv SET v = ? WHERE k = ?", damaged, kv_keys::STICKERS));
  EXPECT_EQ(loaded(), EMPTY_LIB);
  EXPECT_EQ(kv_get_sealed(*store_, unreadable_key(kv_keys::STICKERS)).value(), damaged) << "the damaged copy is kept";
  ASSERT_TRUE(save_sticker_library(*store_, Lib{{{"q", "Yeni", {}}}, {}, {}, {}, {}}));
  EXPECT_NE(loaded(), EMPTY_LIB) << "the next save is read back";
  // Now the read itself fails, which says nothing about the record, so the load must report it and
  // not answer with an empty library.
  ASSERT_TRUE(store_->lock().conn().exec("DROP TABLE kv"));
  EXPECT_EQ(loaded(), "error: no such table: kv");
}

// Library edits and views: plain functions over a library in memory.
constexpr std::string_view NEW_ID = "0123456789abcdef0123456789abcdef";

// Items are numbered from the pack's id: pack_of("abc", 1) holds "abc-0".
Pack pack_of(std::string id, std::size_t items) {
  Pack p{id, "P " + id, {}};
  for (std::size_t i = 0; i < items; ++i) p.items.push_back(sticker(id + "-" + std::to_string(i)));
  return p;
}

Lib with_packs(std::size_t count) {
  Lib lib;
  for (std::size_t i = 0; i < count; ++i) lib.packs.push_back(pack_of("p" + std::to_string(i), 0));
  return lib;
}

// Keywords are matched by exact case, and the limits differ by target: at 60 packs "new:" is
// refused, while "fav" still adds the saved pack as the 61st. The wide space U+3000 is trimmed
// like a plain one.
TEST(StickerLibraryEdits, TargetsPutTheItemWhereTheySay) {
  Lib gifs299;
  for (int i = 0; i < 299; ++i) gifs299.gifs.push_back(sticker("g" + std::to_string(i)));
  Lib gifs300 = gifs299;
  gifs300.gifs.push_back(sticker("g299"));
  Lib saved_full = with_packs(2);
  saved_full.packs.insert(saved_full.packs.begin(), pack_of("kaydedilenler", 120));
  Lib named;
  // Near misses of one another and of the keywords: a leading space, capitals, a longer word.
  // There is no "GIFS" pack, so that target finds nothing.
  named.packs = {pack_of("abc", 1), pack_of(" abc", 0), pack_of("FAV", 0), pack_of("gifs2", 0)};
  // 80 characters: trimming leaves 70 and the cut at 60 keeps x's alone. Cutting first would leave
  // just 50 x's after the trim.
  const std::string seventy = std::string(10, ' ') + std::string(65, 'x') + "yyyyy";
  const struct {
    const char* what;
    Lib lib;
    std::string target;
    std::string error;  // empty: added
    // Where the new item "new" ended up: (pack index or -1 for the GIFs, position, sticker flag).
    int pack;
    // In rows with an error, pack and position are not looked at.
    std::size_t position;
    std::string pack_name = {};
  } cases[] = {
      {"the 300th GIF goes first", gifs299, "gifs", "", -1, 0},
      {"a 301st GIF is refused", gifs300, "gifs", "en fazla 300 GIF kaydedilebilir", 0, 0},
      {"fav makes the saved pack at the front past 60 packs", with_packs(60), "fav", "", 0, 0, "Kaydedilenler"},
      {"fav into a full saved pack", saved_full, "fav", "bir pakette en fazla 120 çıkartma olabilir", 0, 0},
      {"new: with only spaces", with_packs(1), "new:   \u3000", "", 1, 0, "Yeni paket"},
      {"new: with a long name is trimmed then cut", with_packs(0), "new:" + seventy, "", 0, 0, std::string(60, 'x')},
      {"new: at 60 packs", with_packs(60), "new:x", "en fazla 60 paket olabilir", 0, 0},
      {"pack: and an id", named, "pack:abc", "", 0, 1},
      {"a bare pack id", named, "abc", "", 0, 1},
      {"pack: keeps a leading space", named, "pack: abc", "", 1, 0},
      {"an unknown pack", named, "pack:nope", "paket bulunamadı", 0, 0},
      {"FAV in capitals is a pack id", named, "FAV", "", 2, 0},
      {"GIFS in capitals is a pack id", named, "GIFS", "paket bulunamadı", 0, 0},
  };
  for (const auto& c : cases) {
    Lib lib = c.lib;
    Item item = sticker("new");
    // Turned the wrong way round so the check below proves that the add sets the flag itself: a
    // GIF goes in as true and must come out false.
    item.r.sticker = c.pack < 0;  // the opposite of what the target sets
    auto added = add_sticker_to_library(lib, c.target, item, NEW_ID);
    if (!c.error.empty()) {
      ASSERT_FALSE(added) << c.what;
      EXPECT_EQ(added.error().text(), c.error) << c.what;
      EXPECT_EQ(lib, c.lib) << c.what << ": unchanged";
      continue;
    }
    ASSERT_TRUE(added) << c.what << ": " << added.error().text();
    const std::vector<Item>& items = c.pack < 0 ? lib.gifs : lib.packs.at(static_cast<std::size_t>(c.pack)).items;
    // Stops the test before the index below could run past the end.
    ASSERT_GT(items.size(), c.position) << c.what;
    EXPECT_EQ(items[c.position].id, "new") << c.what;
    EXPECT_EQ(items[c.position].r.sticker, c.pack >= 0) << c.what;
    if (!c.pack_name.empty()) {
      EXPECT_EQ(lib.packs.at(static_cast<std::size_t>(c.pack)).name, c.pack_name) << c.what;
    }
  }
}

TEST(StickerLibraryEdits, ANewPackGetsTheGivenIdAtTheEnd) {
  Lib lib = with_packs(2);
  ASSERT_TRUE(add_sticker_to_library(lib, "new:Kediler", sticker("s"), NEW_ID));
  ASSERT_EQ(lib.packs.size(), 3u);
  EXPECT_EQ(lib.packs.back().id, NEW_ID);
  EXPECT_EQ(lib.packs.back().name, "Kediler");
  EXPECT_FALSE(lib.packs.back().shared);
}

// One id sits in a pack, the GIFs and the builtins, and the name tells which copy was found.
TEST(StickerLibraryEdits, LookupsSearchInTheirOwnOrder) {
  Lib lib;
  Item in_pack = sticker("same", "pack");
  Item in_gifs = sticker("same", "gif");
  Item in_builtin = sticker("same", "builtin");
  lib.packs = {{"p", "P", {in_pack}}};
  lib.gifs = {in_gifs};
  lib.builtin = {{"1f600", in_builtin}, {"1f44d", sticker("b1", "first key")}};
  EXPECT_EQ(find_sticker(lib, "same")->name, "pack");
  EXPECT_EQ(find_sticker_mut(lib, "same")->name, "gif");
  // The pack still holds "same", yet the builtin is returned: the mutable lookup does not put
  // packs ahead of builtins.
  lib.gifs.clear();
  EXPECT_EQ(find_sticker_mut(lib, "same")->name, "builtin");
  // Builtins are found by the item's id, not by their key.
  EXPECT_EQ(find_sticker(lib, "b1")->name, "first key");
  EXPECT_EQ(find_sticker(lib, "SAME"), nullptr);
  EXPECT_EQ(find_sticker_mut(lib, "sam"), nullptr);
}

TEST(StickerLibraryEdits, TheViewKeepsFoundIdsAndSortsBuiltins) {
  Lib lib;
  Item plain = sticker("s1", "kedi");
  // Missing dimensions must appear in the view as null, not be left out.
  plain.r.width.reset();
  plain.r.height.reset();
  lib.packs = {{"p", "Paket", {plain, sticker("s2")}}};
  lib.gifs = {sticker("g1")};
  // "gone" matches no item, so the view drops it and keeps the others in their order.
  lib.favorites = {"gone", "s2", "g1"};
  lib.recents = {"s1", "gone"};
  lib.builtin = {{"1f600", sticker("b2")}, {"1f44d", sticker("b1")}, {"1F44D", sticker("b0")}};
  const Lib before = lib;
  const std::string json = sticker_library_view(lib).serialize();
  // Stale ids are left out of the view alone; the library keeps them.
  EXPECT_EQ(lib, before);
  EXPECT_EQ(json,
            R"({"packs":[{"id":"p","name":"Paket","items":[)"
            R"({"id":"s1","mime":"image/jpeg","width":null,"height":null,"name":"kedi"},)"
            R"({"id":"s2","mime":"image/jpeg","width":2,"height":3,"name":""}]}],)"
            R"("gifs":[{"id":"g1","mime":"image/jpeg","width":2,"height":3,"name":""}],)"
            R"("favorites":["s2","g1"],"recents":["s1"],)"
            R"("builtin":[["1F44D","b0"],["1f44d","b1"],["1f600","b2"]]})");
}

TEST_F(StickerLibrary, OnlyInstalledPacksCarryTheirSharedId) {
  Lib lib;
  lib.packs = {{"own", "Mine", {}}, {"x", "Theirs", {}, "x"}};
  ASSERT_TRUE(save_sticker_library(*store_, lib));
  const std::string plain = stored_plain();
  // The brace right after the items shows that an own pack has no "shared" field at all, not an
  // empty one.
  EXPECT_NE(plain.find(R"({"id":"own","name":"Mine","items":[]})"), std::string::npos) << plain;
  EXPECT_NE(plain.find(R"({"id":"x","name":"Theirs","items":[],"shared":"x"})"), std::string::npos) << plain;
  EXPECT_EQ(load_sticker_library(*store_).value(), lib);
}

}  // namespace
}  // namespace lumbrio::store::testing
