// Field table of the offered update record.
#pragma once

#include "proto/json_codec.h"
#include "proto/update_meta.h"

namespace lumbrio::proto {

// Ties each JSON key of an offered update to the UpdateMeta member of the same name for the codec;
// only size and notes carry the defaulted flag, the other four are listed bare.
template <>
struct json::Record<UpdateMeta> {
  static constexpr std::string_view name = "UpdateMeta";
  static constexpr auto fields = std::tuple{
      json::field("version", &UpdateMeta::version),
      json::field("file", &UpdateMeta::file),
      json::field("size", &UpdateMeta::size, json::defaulted),
      json::field("sha256", &UpdateMeta::sha256),
      json::field("signature", &UpdateMeta::signature),
      json::field("notes", &UpdateMeta::notes, json::defaulted),  // null refused
  };
};

}  // namespace lumbrio::proto
