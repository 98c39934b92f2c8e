// The keys of every device met so far, under the user the device was listed
// for: a device listed for one user never vouches for a message that claims to
// come from another.
#pragma once

#include "apps/desktop/client/session/keyed_hash.h"
#include "proto/keys.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrio::client {

// The device with its key texts in their one canonical spelling (unpadded
// base64), so that a server cannot pass a known key off as a new one, or make
// a pinned one look changed, by spelling it differently. A text that does not
// decode stays as it is.
proto::DeviceKeys canonical_keys(proto::DeviceKeys device);

// One key for a user's device in a map: device ids are unique only within a
// user, so a device id alone would let one user's device stand for another's.
std::string device_key(std::string_view user_id, std::string_view device_id);

// Holds every device with canonical key texts.
class DeviceCache {
 public:
  // Replaces what the user's device of that id had.
  void put(std::string_view user_id, const proto::DeviceKeys& device);
  void put_all(std::string_view user_id, const std::vector<proto::DeviceKeys>& devices);
  std::optional<proto::DeviceKeys> find(std::string_view user_id, std::string_view device_id) const;
  // Whether the device's identity key is already pinned to another user's
  // device or another device id: sessions are found by identity key, so a
  // listing that reuses one could pass one sender's messages off as another's.
  bool identity_taken_elsewhere(std::string_view user_id, const proto::DeviceKeys& device) const;
  std::size_t size() const noexcept { return size_; }

 private:
  struct Owner {
    std::string user_id;
    std::string device_id;
  };
  TextMap<TextMap<proto::DeviceKeys>> users_;
  TextMap<Owner> identity_owners_;
  std::size_t size_ = 0;
};

}  // namespace lumbrio::client
