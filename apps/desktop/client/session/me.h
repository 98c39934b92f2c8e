// The account's identity (`Me`), kept sealed under kv "me"; a profile without
// it has not registered yet.
#pragma once

#include "proto/json_codec.h"

#include <string>
#include <tuple>

namespace lumbrio::client {

struct Me {
  std::string user_id;
  std::string device_id;   // as the server assigned it
  std::string server_url;  // address or "|"-separated list, with its pin
  friend bool operator==(const Me&, const Me&) = default;
};

}  // namespace lumbrio::client

namespace lumbrio::proto::json {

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
