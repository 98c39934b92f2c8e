// The successful answer to one request (tag "op"), as the "ok" member of a
// "res" frame. Read only; JSON tables in response_json.h.
#pragma once

#include "proto/presence.h"
#include "proto/update_meta.h"
#include "proto/keys.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lumbrio::proto {

namespace response {
struct Ok {
  friend bool operator==(const Ok&, const Ok&) = default;
};
struct Devices {
  std::string user_id;
  std::vector<DeviceKeys> devices;
  friend bool operator==(const Devices&, const Devices&) = default;
};
struct ClaimedKey {
  std::string device_id;
  std::optional<SignedOneTimeKey> key;  // none: no session can be started with the device
  friend bool operator==(const ClaimedKey&, const ClaimedKey&) = default;
};
struct User {
  std::string user_id;
  std::optional<std::string> username;
  friend bool operator==(const User&, const User&) = default;
};
struct Sent {
  std::int64_t ts = 0;
  std::uint32_t online = 0;  // devices reached
  friend bool operator==(const Sent&, const Sent&) = default;
};
struct IceServers {
  std::vector<IceServer> servers;
  friend bool operator==(const IceServers&, const IceServers&) = default;
};
struct BlobPut {
  std::string blob;  // the id to send with the following pieces
  friend bool operator==(const BlobPut&, const BlobPut&) = default;
};
struct Presence {
  std::vector<PresenceInfo> list;
  friend bool operator==(const Presence&, const Presence&) = default;
};
struct Update {
  std::optional<UpdateMeta> info;  // none: no update offered
  friend bool operator==(const Update&, const Update&) = default;
};
struct BlobChunk {
  std::string data;  // padded base64
  std::uint64_t total = 0;
  friend bool operator==(const BlobChunk&, const BlobChunk&) = default;
};
}  // namespace response

using Response = std::variant<response::Ok, response::Devices, response::ClaimedKey, response::User, response::Sent,
                              response::IceServers, response::BlobPut, response::Presence, response::Update,
                              response::BlobChunk>;

}  // namespace lumbrio::proto
