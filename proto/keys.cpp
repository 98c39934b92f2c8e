// Stored device lists: the user's own other devices and a contact's devices.
#include "proto/keys.h"

#include "proto/keys_json.h"

namespace lumbrio::proto {

std::string write_device_list(const std::vector<DeviceKeys>& devices) { return json::to_json(devices); }

Result<std::vector<DeviceKeys>> read_device_list(std::string_view json) {
  return json::from_json<std::vector<DeviceKeys>>(json);
}

}  // namespace lumbrio::proto
