// The sticker library through the typed kv accessors, its lookups and
// additions, and the view the front end gets.
#include "apps/desktop/store/sticker_library.h"

#include "apps/desktop/store/kv.h"
#include "base/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace lumbrio::store {

namespace {

constexpr std::string_view SAVED_TARGET = "fav";
constexpr std::string_view NEW_PACK_PREFIX = "new:";
constexpr std::string_view PACK_PREFIX = "pack:";

const Item* in_items(const std::vector<Item>& items, std::string_view id) {
  auto it = std::find_if(items.begin(), items.end(), [&](const Item& item) { return item.id == id; });
  return it == items.end() ? nullptr : &*it;
}

// The map is keyed by the built-in key, not by the item's id, so the id can't be looked up
// directly and the entries are walked one by one.
const Item* in_builtin(const std::map<std::string, Item>& builtin, std::string_view id) {
  for (const auto& [key, item] : builtin)
    if (item.id == id) return &item;
  return nullptr;
}

const Item* in_packs(const std::vector<Pack>& packs, std::string_view id) {
  for (const Pack& pack : packs)
    if (const Item* found = in_items(pack.items, id)) return found;
  return nullptr;
}

// The pointer leads into `library.packs`, so inserting or removing a pack makes it invalid. If two
// packs had one id, the earlier would be returned.
Pack* first_pack(Lib& library, std::string_view id) {
  auto it = std::find_if(library.packs.begin(), library.packs.end(), [&](const Pack& p) { return p.id == id; });
  return it == library.packs.end() ? nullptr : &*it;
}

// The limit is checked before anything changes: a pack of 119 takes one more and becomes 120, a
// pack of 120 refuses. Whatever flag the item came with, it is marked as a sticker once it goes
// into a pack.
Result<void> append_to_pack(Pack& pack, Item item) {
  if (pack.items.size() >= MAX_PACK_STICKERS) return fail(limit_text(PACK_FULL_TEXT, MAX_PACK_STICKERS));
  item.r.sticker = true;
  pack.items.push_back(std::move(item));
  return {};
}

// A pack that exists only once the item is in it.
Result<void> add_to_new_pack(Lib& library, Pack pack, Item item, bool at_front) {
  // The pack is still a local value here, so a refusal drops it and the library never sees it.
  if (auto added = append_to_pack(pack, std::move(item)); !added) return added;
  if (at_front) library.packs.insert(library.packs.begin(), std::move(pack));
  else library.packs.push_back(std::move(pack));
  return {};
}

}  // namespace

Result<Lib> load_sticker_library(Store& store) {
  auto stored = kv_get_or_set_aside<Lib>(store, kv_keys::STICKERS);
  if (!stored) return stored.error();
  // An absent value becomes an empty library, so callers need no separate case for a first use.
  return std::move(*stored).value_or(Lib{});
}

Result<void> save_sticker_library(Store& store, const Lib& library) {
  return kv_put(store, kv_keys::STICKERS, library);
}

const Item* find_sticker(const Lib& library, std::string_view id) {
  if (const Item* found = in_packs(library.packs, id)) return found;
  if (const Item* found = in_items(library.gifs, id)) return found;
  return in_builtin(library.builtin, id);
}

// For an id held both by a pack and by the GIFs, this gives the GIF's entry while find_sticker
// gives the pack's.
Item* find_sticker_mut(Lib& library, std::string_view id) {
  const Lib& lib = library;
  const Item* found = in_items(lib.gifs, id);
  if (!found) found = in_builtin(lib.builtin, id);
  if (!found) found = in_packs(lib.packs, id);
  return const_cast<Item*>(found);  // found inside `library`, which is not const
}

// The text is only known at run time, so its placeholder is not checked by the compiler; it needs
// one {} for the number. TOO_MANY_GIFS_TEXT with 300 gives "en fazla 300 GIF kaydedilebilir".
std::string limit_text(std::string_view text, std::size_t limit) { return fmt::format(fmt::runtime(text), limit); }

Result<void> add_sticker_to_library(Lib& library, std::string_view target, Item item, std::string_view new_pack_id) {
  if (target == GIFS_TARGET) {
    if (library.gifs.size() >= MAX_GIFS) return fail(limit_text(TOO_MANY_GIFS_TEXT, MAX_GIFS));
    // The opposite of append_to_pack: among the GIFs the item must not count as a sticker.
    item.r.sticker = false;
    library.gifs.insert(library.gifs.begin(), std::move(item));
    return {};
  }
  if (target == SAVED_TARGET) {
    if (Pack* saved = first_pack(library, SAVED_PACK_ID)) return append_to_pack(*saved, std::move(item));
    Pack saved{std::string(SAVED_PACK_ID), std::string(SAVED_PACK_NAME), {}};
    return add_to_new_pack(library, std::move(saved), std::move(item), true);
  }
  // The fixed targets and this prefix are tested before pack ids, so a pack whose id were "gifs"
  // could be reached only as "pack:gifs".
  if (target.starts_with(NEW_PACK_PREFIX)) {
    if (library.packs.size() >= MAX_PACKS) return fail(limit_text(TOO_MANY_PACKS_TEXT, MAX_PACKS));
    // Blanks go before the cut, so they don't use up the 60 characters. A bare "new:" leaves an
    // empty name and gets NEW_PACK_NAME.
    std::string name(cut_chars(trim(target.substr(NEW_PACK_PREFIX.size())), STICKER_NAME_MAX_CHARS));
    if (name.empty()) name = NEW_PACK_NAME;
    Pack made{std::string(new_pack_id), std::move(name), {}};
    return add_to_new_pack(library, std::move(made), std::move(item), false);
  }
  // "pack:abc" and "abc" name the same pack.
  const std::string_view id = target.starts_with(PACK_PREFIX) ? target.substr(PACK_PREFIX.size()) : target;
  Pack* pack = first_pack(library, id);
  if (!pack) return fail(PACK_NOT_FOUND_TEXT);
  return append_to_pack(*pack, std::move(item));
}

std::vector<StickerItemView> sticker_item_view(const std::vector<Item>& items) {
  std::vector<StickerItemView> views;
  views.reserve(items.size());
  for (const Item& item : items) views.push_back({item.id, item.r.mime, item.r.width, item.r.height, item.name});
  return views;
}

StickerLibraryView sticker_library_view(const Lib& library) {
  StickerLibraryView view;
  for (const Pack& pack : library.packs)
    view.packs.push_back({pack.id, pack.name, sticker_item_view(pack.items), pack.shared, pack.author});
  view.gifs = sticker_item_view(library.gifs);
  // Favourites and recents hold bare ids, so one may outlive its sticker. Such an id is left out
  // of the view, while the library keeps it; the order of the rest stays.
  const auto found = [&](const std::string& id) { return find_sticker(library, id) != nullptr; };
  std::copy_if(library.favorites.begin(), library.favorites.end(), std::back_inserter(view.favorites), found);
  std::copy_if(library.recents.begin(), library.recents.end(), std::back_inserter(view.recents), found);
  for (const auto& [key, item] : library.builtin) view.builtin.push_back({key, item.id});
  return view;
}

std::string StickerLibraryView::serialize() const { return proto::json::to_json(*this); }

}  // namespace lumbrio::store
