/*
 * Edits a loaded sticker library in memory, matching packs and items by id. Favourites and recents
 * are plain lists of ids apart from the items, so an edit that takes an item out has to clear them
 * separately.
 */
#include "apps/desktop/client/stickers/library_edits.h"

#include "base/text.h"

#include <algorithm>

namespace lumbrio::client::stickers {

namespace {

bool has_id(const store::Item& item, std::string_view id) { return item.id == id; }

// The pointer leads into the vector and is valid only until that vector is changed.
store::Item* find_in(std::vector<store::Item>& items, std::string_view id) {
  auto it = std::find_if(items.begin(), items.end(), [&](const store::Item& i) { return has_id(i, id); });
  return it == items.end() ? nullptr : &*it;
}

// Among the packs' stickers and the GIFs only: a built-in sticker is no favourite.
bool favourable(store::Lib& library, std::string_view id) {
  for (auto& pack : library.packs)
    if (find_in(pack.items, id)) return true;
  return find_in(library.gifs, id) != nullptr;
}

}  // namespace

void remove_sticker(store::Lib& library, std::string_view id) {
  const auto same = [&](const store::Item& i) { return has_id(i, id); };
  std::erase_if(library.gifs, same);
  for (auto& pack : library.packs) std::erase_if(pack.items, same);
  std::erase(library.favorites, id);
  std::erase(library.recents, id);
}

void set_favorite(store::Lib& library, std::string_view id, bool on) {
  // Erased in both cases: switching on an existing favourite then moves it to the front without a
  // duplicate, and an id that may not be a favourite is simply dropped.
  std::erase(library.favorites, id);
  if (!on || !favourable(library, id)) return;
  library.favorites.insert(library.favorites.begin(), std::string(id));
  // With 100 favourites a new one makes 101, and the cut drops the last, the one favoured longest
  // ago.
  if (library.favorites.size() > FAVORITES_MAX) library.favorites.resize(FAVORITES_MAX);
}

void rename_in_library(store::Lib& library, std::string_view id, std::string_view name) {
  // Trimmed before the cut, so that leading blanks do not use up the character limit.
  const std::string cleaned(cut_chars(trim(name), store::STICKER_NAME_MAX_CHARS));
  auto pack = std::find_if(library.packs.begin(), library.packs.end(), [&](const store::Pack& p) { return p.id == id; });
  if (pack != library.packs.end()) {
    pack->name = cleaned;
    return;
  }
  if (store::Item* gif = find_in(library.gifs, id)) {
    gif->name = cleaned;
    return;
  }
  // The map is keyed by the built-in key, while `id` is the item's own id, so the entries have to
  // be searched one by one.
  for (auto& [key, item] : library.builtin) {
    if (has_id(item, id)) {
      item.name = cleaned;
      return;
    }
  }
}

std::vector<std::string> remove_pack(store::Lib& library, std::string_view id) {
  std::vector<std::string> removed;
  const auto same = [&](const store::Pack& p) { return p.id == id; };
  auto first = std::find_if(library.packs.begin(), library.packs.end(), same);
  if (first == library.packs.end()) return removed;
  // The ids are copied out before the erase, which destroys the pack that `first` points to.
  for (const auto& item : first->items) removed.push_back(item.id);
  std::erase_if(library.packs, same);
  return removed;
}

}  // namespace lumbrio::client::stickers
