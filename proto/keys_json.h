// Field tables of the key records and ICE servers. Included where they nest in
// other records (responses, client frames, stored contacts).
#pragma once

#include "proto/json_codec.h"
#include "proto/keys.h"

namespace lumbrio::proto {

template <>
struct json::Record<DeviceKeys> {
  static constexpr std::string_view name = "DeviceKeys";
  static constexpr auto fields = std::tuple{
      json::field("device_id", &DeviceKeys::device_id),
      json::field("identity_key", &DeviceKeys::identity_key),
      json::field("signing_key", &DeviceKeys::signing_key),
  };
};

template <>
struct json::Record<SignedOneTimeKey> {
  static constexpr std::string_view name = "SignedOneTimeKey";
  static constexpr auto fields = std::tuple{
      json::field("key_id", &SignedOneTimeKey::key_id),
      json::field("key", &SignedOneTimeKey::key),
      json::field("signature", &SignedOneTimeKey::signature),
  };
};

// Only read from the server; the front end is given these with absent
// credentials left out, which is how the table writes them.
template <>
struct json::Record<IceServer> {
  static constexpr std::string_view name = "IceServer";
  static constexpr auto fields = std::tuple{
      json::field("urls", &IceServer::urls),
      json::field("username", &IceServer::username, json::omit_empty),
      json::field("credential", &IceServer::credential, json::omit_empty),
  };
};

}  // namespace lumbrio::proto
