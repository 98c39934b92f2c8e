// A user's presence state as the server reports it. JSON table in presence_json.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lumbrio::proto {

struct PresenceInfo {
  std::string token;
  bool online = false;
  std::optional<std::int64_t> last_seen;  // Unix ms
  friend bool operator==(const PresenceInfo&, const PresenceInfo&) = default;
};

}  // namespace lumbrio::proto
