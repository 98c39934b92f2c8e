// Public keys of a device, signed one-time keys and ICE servers, as the server
// protocol carries them. Plain values; their JSON tables are in keys_json.h.
#pragma once

#include "base/result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::proto {

struct DeviceKeys {
  std::string device_id;
  std::string identity_key;  // Curve25519, unpadded base64
  std::string signing_key;   // Ed25519, unpadded base64
  friend bool operator==(const DeviceKeys&, const DeviceKeys&) = default;
};

struct SignedOneTimeKey {
  std::string key_id;  // "fb_" in front for a fallback key
  std::string key;
  std::string signature;
  friend bool operator==(const SignedOneTimeKey&, const SignedOneTimeKey&) = default;
};

struct IceServer {
  std::vector<std::string> urls;
  std::optional<std::string> username;
  std::optional<std::string> credential;
  friend bool operator==(const IceServer&, const IceServer&) = default;
};

// A device list as it is stored on its own: a JSON array of device objects.
std::string write_device_list(const std::vector<DeviceKeys>& devices);
Result<std::vector<DeviceKeys>> read_device_list(std::string_view json);

}  // namespace lumbrio::proto
