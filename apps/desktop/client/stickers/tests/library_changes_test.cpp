// The stored library's edits on an offline account: what is saved, and the
// files that go with removed stickers.
#include "apps/desktop/client/stickers/library_changes.h"

#include "apps/desktop/client/people/tests/offline_account.h"
#include "apps/desktop/client/stickers/tests/sticker_fixture.h"

namespace lumbrio::client::testing {
namespace {

class LibraryChangesTest : public OfflineAccountTest {
 protected:
  stickers::StickerStates states() { return sticker_states(*this, *client_); }
};

// Follows two stickers through one library: `a` in a new pack, `lone` added as a favourite.
// Reading the library back from the store after an edit shows that the edit was saved and not just
// answered.
TEST_F(LibraryChangesTest, EachEditIsSavedAndRemovedStickersTakeTheirFiles) {
  const std::string a = add_png(*this, *client_, "new:Kediler", "a.png");
  const std::string pack = library_of(*client_).packs.back().id;
  const std::string lone = add_png(*this, *client_, "fav", "c.png");
  ASSERT_EQ(sticker_file_count(*client_), 2u);

  auto favored = run(*client_, stickers::favorite_sticker(states(), a, true));
  ASSERT_TRUE(favored) << favored.error().text();
  EXPECT_EQ(library_of(*client_).favorites.front(), a);
  EXPECT_EQ(*favored, library_of(*client_)) << "the answer is the library as saved";

  // Surrounding blanks are trimmed before the name is saved.
  ASSERT_TRUE(run(*client_, stickers::rename_sticker(states(), pack, "  Kedicikler ")));
  for (const auto& p : library_of(*client_).packs) {
    if (p.id == pack) {
      EXPECT_EQ(p.name, "Kedicikler");
    }
  }

  // Removing one sticker deletes its file alone: 2 files become 1.
  ASSERT_TRUE(run(*client_, stickers::remove_stored_sticker(states(), lone)));
  EXPECT_FALSE(std::filesystem::exists(sticker_file(*client_, lone)));
  EXPECT_EQ(sticker_file_count(*client_), 1u);

  // `a` was marked as a favourite above, but that does not spare its file when its pack is
  // deleted: 1 file becomes 0.
  ASSERT_TRUE(run(*client_, stickers::delete_pack(states(), pack)));
  for (const auto& p : library_of(*client_).packs) EXPECT_NE(p.id, pack);
  EXPECT_FALSE(std::filesystem::exists(sticker_file(*client_, a)));
  EXPECT_EQ(sticker_file_count(*client_), 0u);
}

}  // namespace
}  // namespace lumbrio::client::testing
