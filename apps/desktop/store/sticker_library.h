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
#include <string>
#include <tuple>
#include <vector>

namespace lumbrio::store {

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

// The stored library; the empty one when none was ever saved. A value that
// does not open or read is an error, never an empty library, so that no
// caller's next save writes over it.
Result<Lib> load_sticker_library(Store& store);

// Replaces the stored library as a whole.
Result<void> save_sticker_library(Store& store, const Lib& library);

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
  static constexpr auto fields = std::tuple{field("id", &P::id), field("name", &P::name), field("items", &P::items)};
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

}  // namespace lumbrio::proto::json
