// The user's edits of a library in memory: which lists each one looks at and
// what it leaves alone.
#include "apps/desktop/client/stickers/library_edits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumbrio::client::stickers {
namespace {

// The other fields keep their defaults, as the edits tested here find stickers by id and touch no
// file.
store::Item item(std::string id, std::string name = "ad") {
  store::Item i;
  i.id = std::move(id);
  i.name = std::move(name);
  return i;
}

// Pack "p1" holds "a" and "both", pack "p2" holds "b"; the GIFs are "g" and
// "both"; the built-in "k1" is "bi".
store::Lib sample() {
  store::Lib lib;
  lib.packs.push_back({"p1", "Birinci", {item("a"), item("both")}});
  lib.packs.push_back({"p2", "İkinci", {item("b")}});
  lib.gifs = {item("g"), item("both")};
  lib.builtin["k1"] = item("bi");
  lib.favorites = {"a", "g", "both"};
  lib.recents = {"both", "b"};
  return lib;
}

std::vector<std::string> ids(const std::vector<store::Item>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.id);
  return out;
}

// "both" sits in a pack, the GIFs, the favourites and the recents, so one call has to clear four
// lists.
TEST(LibraryEdits, RemovingTakesTheIdOutOfEveryListButTheBuiltins) {
  store::Lib lib = sample();
  remove_sticker(lib, "both");
  EXPECT_EQ(ids(lib.packs[0].items), std::vector<std::string>{"a"});
  EXPECT_EQ(ids(lib.gifs), std::vector<std::string>{"g"});
  EXPECT_EQ(lib.favorites, (std::vector<std::string>{"a", "g"}));
  EXPECT_EQ(lib.recents, std::vector<std::string>{"b"});

  // An id found among the built-ins alone leaves its entry in place.
  remove_sticker(lib, "bi");
  EXPECT_EQ(lib.builtin.at("k1").id, "bi");
  // The whole library is compared with a copy, so a stray change in any list would show.
  const store::Lib before = lib;
  remove_sticker(lib, "nowhere");
  EXPECT_EQ(lib, before);
}

// Each row starts from a new sample with the favourites "a", "g", "both". The id is taken out
// first and goes back in front when `on` is set and a pack or the GIFs hold it; built-in and
// unknown ids therefore end up absent even with `on` set.
TEST(LibraryEdits, FavouritesMoveToTheFrontAndStopAtTheirLimit) {
  const struct {
    const char* what;
    const char* id;
    bool on;
    std::vector<std::string> favorites;
  } rows[] = {
      {"one already there moves first", "both", true, {"both", "a", "g"}},
      {"a pack sticker joins first", "b", true, {"b", "a", "g", "both"}},
      {"off removes it", "g", false, {"a", "both"}},
      {"off for one not there changes nothing", "b", false, {"a", "g", "both"}},
      {"a built-in sticker is only taken out", "bi", true, {"a", "g", "both"}},
      {"an unknown id is only taken out", "nowhere", true, {"a", "g", "both"}},
  };
  for (const auto& row : rows) {
    store::Lib lib = sample();
    set_favorite(lib, row.id, row.on);
    EXPECT_EQ(lib.favorites, row.favorites) << row.what;
  }

  store::Lib full = sample();
  full.favorites.clear();
  // f0 to f99 fill the list to its limit of 100. "a" in front would make 101, so the last one,
  // f99, is cut and f98 ends the list.
  for (int i = 0; i < 100; ++i) full.favorites.push_back("f" + std::to_string(i));
  set_favorite(full, "a", true);
  ASSERT_EQ(full.favorites.size(), FAVORITES_MAX);
  EXPECT_EQ(full.favorites.front(), "a");
  EXPECT_EQ(full.favorites.back(), "f98") << "the oldest one dropped out";
}

TEST(LibraryEdits, RenamingReachesPacksGifsAndBuiltinsButNotStickersInPacks) {
  store::Lib lib = sample();
  rename_in_library(lib, "p2", "  Kediler  ");
  EXPECT_EQ(lib.packs[1].name, "Kediler");
  // 62 characters are cut to the first 60, all of them "x".
  rename_in_library(lib, "g", std::string(61, 'x') + "ş");
  EXPECT_EQ(lib.gifs[0].name, std::string(60, 'x'));
  rename_in_library(lib, "bi", "   ");
  EXPECT_EQ(lib.builtin.at("k1").name, "") << "blanks give the empty name";
  rename_in_library(lib, "both", "GIF adı");
  EXPECT_EQ(lib.gifs[1].name, "GIF adı") << "the GIF, not its copy in a pack";
  EXPECT_EQ(lib.packs[0].items[1].name, "ad");
  // Among the items, "a" exists in a pack alone, so the call renames nothing.
  rename_in_library(lib, "a", "yeni");
  EXPECT_EQ(lib.packs[0].items[0].name, "ad");
}

// Two packs share the id "p1". Both are removed, but the returned ids are those of the first, so
// "c" is not among them. Favourites and recents can go on naming stickers whose pack is gone, so
// readers of these lists must expect ids without an item.
TEST(LibraryEdits, DeletingAPackKeepsItsIdsInFavouritesAndRecents) {
  store::Lib lib = sample();
  lib.packs.push_back({"p1", "Kopya", {item("c")}});
  EXPECT_EQ(remove_pack(lib, "p1"), (std::vector<std::string>{"a", "both"})) << "the first pack's stickers";
  ASSERT_EQ(lib.packs.size(), 1u);
  EXPECT_EQ(lib.packs[0].id, "p2");
  EXPECT_EQ(lib.favorites, (std::vector<std::string>{"a", "g", "both"}));
  EXPECT_EQ(lib.recents, (std::vector<std::string>{"both", "b"}));
  EXPECT_TRUE(remove_pack(lib, "nowhere").empty());
}

}  // namespace
}  // namespace lumbrio::client::stickers
