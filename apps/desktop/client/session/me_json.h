// The field table of `Me`.
#pragma once

#include "apps/desktop/client/session/me.h"
#include "proto/json_codec.h"

#include <tuple>

namespace lumbrio::proto::json {

// Ties the members of `Me` to JSON keys of the same names, in a constexpr table that specialises
// the codec's `Record`.
template <>
struct Record<client::Me> {
  using M = client::Me;
  static constexpr std::string_view name = "Me";
  static constexpr auto fields = std::tuple{
      field("user_id", &M::user_id),
      field("device_id", &M::device_id),
      field("server_url", &M::server_url),
  };
};

}  // namespace lumbrio::proto::json
