// Two-level map: user id, then device id.
#include "apps/desktop/client/devices/device_cache.h"

#include "e2ee/base64.h"

namespace lumbrio::client {

// The zero byte keeps the two ids apart: without it user "ab" with device "c" and user "a" with
// device "bc" would both give "abc".
std::string device_key(std::string_view user_id, std::string_view device_id) {
  std::string key;
  key.reserve(user_id.size() + 1 + device_id.size());
  key.append(user_id).push_back('\0');
  key.append(device_id);
  return key;
}

proto::DeviceKeys canonical_keys(proto::DeviceKeys device) {
  for (std::string* key : {&device.identity_key, &device.signing_key}) {
    if (auto canonical = e2ee::canonical_base64(*key)) *key = std::move(*canonical);
  }
  return device;
}

void DeviceCache::put(std::string_view user_id, const proto::DeviceKeys& listed) {
  // Both maps are filled from the converted copy, since identity_taken_elsewhere looks owners up
  // by canonical spelling.
  const proto::DeviceKeys device = canonical_keys(listed);
  auto user = users_.find(user_id);
  if (user == users_.end()) user = users_.emplace(std::string(user_id), TextMap<proto::DeviceKeys>{}).first;
  auto [it, added] = user->second.insert_or_assign(device.device_id, device);
  // Replacing a device leaves the count alone; only a first insert under this user raises it.
  if (added) ++size_;
  // The last put decides the owner. The identity key a replaced device had before keeps its entry.
  identity_owners_.insert_or_assign(device.identity_key, Owner{std::string(user_id), device.device_id});
}

void DeviceCache::put_all(std::string_view user_id, const std::vector<proto::DeviceKeys>& devices) {
  for (const auto& d : devices) put(user_id, d);
}

std::optional<proto::DeviceKeys> DeviceCache::find(std::string_view user_id, std::string_view device_id) const {
  auto user = users_.find(user_id);
  if (user == users_.end()) return std::nullopt;
  auto device = user->second.find(device_id);
  if (device == user->second.end()) return std::nullopt;
  return device->second;
}

// A key without an owner, or owned by this same user and device id, is not taken, so a known
// device listed again passes.
bool DeviceCache::identity_taken_elsewhere(std::string_view user_id, const proto::DeviceKeys& device) const {
  auto owner = identity_owners_.find(canonical_keys(device).identity_key);
  return owner != identity_owners_.end() &&
         (owner->second.user_id != user_id || owner->second.device_id != device.device_id);
}

}  // namespace lumbrio::client
