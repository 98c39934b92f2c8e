// A sticker pack as one user shares it with another: the pack's id and name in
// the sender's library and one sealed file per sticker.
#pragma once

#include "base/result.h"
#include "proto/file_ref.h"
#include "proto/file_ref_json.h"
#include "proto/json_codec.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::proto {

struct StickerPackRef {
  std::string id;
  std::string name;
  std::vector<FileRef> items;  // in the pack's order

  // The JSON body of a pack message: one object with all three members and
  // nothing after it but white space; else the reader's error.
  static Result<StickerPackRef> from_slice(std::string_view bytes);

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
