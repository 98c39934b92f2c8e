// A sticker pack as one user shares it with another: the pack's id and name in
// the sender's library and one sealed file per sticker.
#pragma once

#include "proto/file_ref.h"
#include "proto/file_ref_json.h"
#include "proto/json_codec.h"

#include <string>
#include <vector>

namespace lumbrio::proto {

struct StickerPackRef {
  std::string id;
  std::string name;
  std::vector<FileRef> items;  // in the pack's order

  friend bool operator==(const StickerPackRef&, const StickerPackRef&) = default;
};

}  // namespace lumbrio::proto

namespace lumbrio::proto::json {

template <>
struct Record<StickerPackRef> {
  static constexpr std::string_view name = "StickerPackRef";
  static constexpr auto fields = std::tuple{
      field("id", &StickerPackRef::id),
      field("name", &StickerPackRef::name),
      field("items", &StickerPackRef::items),
  };
};

}  // namespace lumbrio::proto::json
