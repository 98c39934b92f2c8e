// What the sticker tests share: an account's sticker states, its library and
// files, and stickers added the way the front end adds them.
#pragma once

#include "apps/desktop/client/media/files_folder.h"
#include "apps/desktop/client/media/tests/test_images.h"
#include "apps/desktop/client/stickers/add_sticker.h"
#include "apps/desktop/client/stickers/stickers.h"
#include "apps/desktop/store/sticker_library.h"
#include "tests/support/client_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lumbrio::client::testing {

inline stickers::StickerStates sticker_states(ClientTest& fixture, Client& client) {
  Account& a = fixture.account(client);
  return {*a.messaging, *a.stickers};
}

inline store::Lib library_of(Client& client) { return store::load_sticker_library(*client.store).value(); }

inline std::filesystem::path sticker_file(Client& client, const std::string& id) {
  return *media::sticker_file_path(client.profile_dir, id);
}

// The sticker files in the account's files folder.
inline std::size_t sticker_file_count(Client& client) {
  std::size_t n = 0;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(media::files_folder(client.profile_dir), ignored))
    if (entry.path().filename().string().starts_with("stk-")) ++n;
  return n;
}

// Adds a small PNG under `target` and gives the new sticker's id (the last
// item of the pack it went to, or the first GIF).
inline std::string add_png(ClientTest& fixture, Client& client, const std::string& target = "fav",
                           const std::string& name = "kedi.png") {
  const auto png = media::testing::png_image(16, 12);
  auto added = fixture.run(client, stickers::sticker_add(sticker_states(fixture, client), png, target, name));
  EXPECT_TRUE(added) << added.error().text();
  if (!added) return {};
  if (target == "gifs") return added->gifs.front().id;
  const auto lib = library_of(client);
  for (const auto& pack : lib.packs)
    if (pack.id == target || (target == "fav" && pack.id == store::SAVED_PACK_ID) ||
        (target.starts_with("new:") && &pack == &lib.packs.back()) || "pack:" + pack.id == target)
      return pack.items.back().id;
  ADD_FAILURE() << "no pack for " << target;
  return {};
}

}  // namespace lumbrio::client::testing
