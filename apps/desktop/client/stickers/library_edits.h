// The user's own edits of the sticker library: removing, favouring and
// renaming stickers, deleting packs. Each changes a loaded library in place;
// the caller saves it (change_library). Ids that match nothing change nothing.
#pragma once

#include "apps/desktop/store/sticker_library.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::client::stickers {

inline constexpr std::size_t FAVORITES_MAX = 100;

// Takes every item with the id out of the GIFs and the packs, and the id out
// of the favourites and recents; the built-in stickers stay.
void remove_sticker(store::Lib& library, std::string_view id);

// The id leaves the favourites; with `on`, a sticker of a pack or a GIF comes
// back first, the list cut to FAVORITES_MAX.
void set_favorite(store::Lib& library, std::string_view id, bool on);

// A pack with the id, else a GIF, else a built-in sticker gets the name
// (trimmed, cut to the name limit); a sticker inside a pack keeps its own.
void rename_in_library(store::Lib& library, std::string_view id, std::string_view name);

// Removes every pack with the id; the ids of the first one's stickers, whose
// files the caller removes. Favourites and recents keep their ids.
std::vector<std::string> remove_pack(store::Lib& library, std::string_view id);

}  // namespace lumbrio::client::stickers
