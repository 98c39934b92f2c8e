// The user's sticker library (`Lib`): installed packs, saved GIFs, favourites,
// recents and the built-in stickers stored so far, kept whole as one sealed kv
// value under "stickers".
#pragma once

#include "apps/desktop/store/store.h"
#include "proto/file_ref.h"
#include "proto/file_ref_json.h"
#include "proto/json_codec.h"
#include "base/result.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace lumbrio::store {

inline constexpr std::size_t MAX_GIFS = 300;
// Packs made with "new:" or installed stop here; the saved pack is made past it.
inline constexpr std::size_t MAX_PACKS = 60;
inline constexpr std::size_t MAX_PACK_STICKERS = 120;
inline constexpr std::size_t MAX_RECENT_STICKERS = 30;
inline constexpr std::size_t STICKER_NAME_MAX_CHARS = 60;
inline constexpr std::string_view SAVED_PACK_ID = "kaydedilenler";
inline constexpr std::string_view SAVED_PACK_NAME = "Kaydedilenler";
inline constexpr std::string_view NEW_PACK_NAME = "Yeni paket";
inline constexpr std::string_view GIFS_TARGET = "gifs";

inline constexpr std::string_view TOO_MANY_GIFS_TEXT = "en fazla {} GIF kaydedilebilir";
inline constexpr std::string_view TOO_MANY_PACKS_TEXT = "en fazla {} paket olabilir";
inline constexpr std::string_view PACK_FULL_TEXT = "bir pakette en fazla {} çıkartma olabilir";
inline constexpr std::string_view PACK_NOT_FOUND_TEXT = "paket bulunamadı";

// One sticker or GIF; its sealed image is the file named after `id`.
struct Item {
  std::string id;
  proto::FileRef r;
  std::int64_t uploaded_at = 0;  // last upload of r's blob by this account; 0 never
  std::string name;

  friend bool operator==(const Item&, const Item&) = default;
};

struct Pack {
  std::string id;
  std::string name;
  std::vector<Item> items;
  // An installed pack: the id its sharer gave it. Only such packs are replaced
  // by a later install of the same shared pack; the user's own never are.
  std::optional<std::string> shared = std::nullopt;
  // ... and who shared it (the user's own id for a pack the user shared), so
  // that two people's packs of one id are two packs. Absent in older records.
  std::optional<std::string> author = std::nullopt;

  friend bool operator==(const Pack&, const Pack&) = default;
};

struct Lib {
  std::vector<Pack> packs;
  std::vector<Item> gifs;
  std::vector<std::string> favorites;
  std::vector<std::string> recents;
  std::map<std::string, Item> builtin;  // by built-in key

  friend bool operator==(const Lib&, const Lib&) = default;
};

// The stored library; the empty one when none was ever saved, and when the
// stored one could not be read (it is moved aside, kv_get_or_set_aside). An
// error only from the database.
Result<Lib> load_sticker_library(Store& store);

// Replaces the stored library as a whole.
Result<void> save_sticker_library(Store& store, const Lib& library);

// Ids are compared byte for byte. find_sticker looks through the packs, then
// the GIFs, then the built-ins; find_sticker_mut through the GIFs, the
// built-ins, then the packs. Null when none has the id.
const Item* find_sticker(const Lib& library, std::string_view id);
Item* find_sticker_mut(Lib& library, std::string_view id);

// Puts the item where `target` says: "gifs" (at the front), "fav" (the saved
// pack, made at the front when missing and outside the pack limit), "new:"
// and a name (a new pack at the end, with the id `new_pack_id`), "pack:" and
// an id, or a pack id. A refusal leaves the library as it was, so a new pack
// is only made when the item fits in it.
Result<void> add_sticker_to_library(Lib& library, std::string_view target, Item item, std::string_view new_pack_id);

// The text of one of the errors above with its limit filled in.
std::string limit_text(std::string_view text, std::size_t limit);

// The library as the front end sees it.
struct StickerItemView {
  std::string id;
  std::string mime;
  std::optional<std::uint32_t> width;  // written as null when unknown
  std::optional<std::uint32_t> height;
  std::string name;
};

struct StickerPackView {
  std::string id;
  std::string name;
  std::vector<StickerItemView> items;
  // An installed pack's shared id and author, by which a shared pack's card finds it; absent otherwise.
  std::optional<std::string> shared;
  std::optional<std::string> author;
};

struct StickerLibraryView {
  std::vector<StickerPackView> packs;
  std::vector<StickerItemView> gifs;
  std::vector<std::string> favorites;  // only ids find_sticker finds
  std::vector<std::string> recents;    // likewise
  std::vector<std::vector<std::string>> builtin;  // [key, item id], keys in byte order

  std::string serialize() const;
};

std::vector<StickerItemView> sticker_item_view(const std::vector<Item>& items);
StickerLibraryView sticker_library_view(const Lib& library);

}  // namespace lumbrio::store

namespace lumbrio::proto::json {

template <>
struct Record<store::Item> {
  using I = store::Item;
  static constexpr std::string_view name = "Item";
  static constexpr auto fields = std::tuple{
      field("id", &I::id),
      field("r", &I::r),
      field("uploaded_at", &I::uploaded_at, defaulted),
      field("name", &I::name, defaulted),
  };
};

template <>
struct Record<store::Pack> {
  using P = store::Pack;
  static constexpr std::string_view name = "Pack";
  static constexpr auto fields = std::tuple{field("id", &P::id), field("name", &P::name), field("items", &P::items),
                                            field("shared", &P::shared, defaulted | omit_empty),
                                            field("author", &P::author, defaulted | omit_empty)};
};

template <>
struct Record<store::Lib> {
  using L = store::Lib;
  static constexpr std::string_view name = "Lib";
  static constexpr auto fields = std::tuple{
      field("packs", &L::packs),
      field("gifs", &L::gifs, defaulted),
      field("favorites", &L::favorites, defaulted),
      field("recents", &L::recents, defaulted),
      field("builtin", &L::builtin, defaulted),
  };
};

template <>
struct Record<store::StickerItemView> {
  using V = store::StickerItemView;
  static constexpr std::string_view name = "StickerItemView";
  static constexpr auto fields = std::tuple{field("id", &V::id), field("mime", &V::mime), field("width", &V::width),
                                            field("height", &V::height), field("name", &V::name)};
};

template <>
struct Record<store::StickerPackView> {
  using V = store::StickerPackView;
  static constexpr std::string_view name = "StickerPackView";
  static constexpr auto fields =
      std::tuple{field("id", &V::id), field("name", &V::name), field("items", &V::items),
                 field("shared", &V::shared, defaulted | omit_empty), field("author", &V::author, defaulted | omit_empty)};
};

template <>
struct Record<store::StickerLibraryView> {
  using V = store::StickerLibraryView;
  static constexpr std::string_view name = "StickerLibraryView";
  static constexpr auto fields =
      std::tuple{field("packs", &V::packs), field("gifs", &V::gifs), field("favorites", &V::favorites),
                 field("recents", &V::recents), field("builtin", &V::builtin)};
};

}  // namespace lumbrio::proto::json
