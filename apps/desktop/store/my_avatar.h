// The user's own profile photo as last uploaded, kept under kv "avatar".
#pragma once

#include "proto/file_ref.h"
#include "proto/file_ref_json.h"
#include "proto/json_codec.h"

#include <cstdint>
#include <tuple>

namespace lumbrio::store {

struct MyAvatar {
  proto::FileRef r;              // the sealed, uploaded blob of the processed photo
  std::int64_t uploaded_at = 0;  // Unix ms

  friend bool operator==(const MyAvatar&, const MyAvatar&) = default;
};

}  // namespace lumbrio::store

namespace lumbrio::proto::json {

template <>
struct Record<store::MyAvatar> {
  using A = store::MyAvatar;
  static constexpr std::string_view name = "MyAvatar";
  static constexpr auto fields = std::tuple{field("r", &A::r), field("uploaded_at", &A::uploaded_at)};
};

}  // namespace lumbrio::proto::json
