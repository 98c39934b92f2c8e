// Field table of the presence record.
#pragma once

#include "proto/json_codec.h"
#include "proto/presence.h"

namespace lumbrio::proto {

// A presence object is bound here member by member: token and online must be in the JSON, while
// last_seen may be missing and then stays empty.
template <>
struct json::Record<PresenceInfo> {
  static constexpr std::string_view name = "PresenceInfo";
  static constexpr auto fields = std::tuple{
      json::field("token", &PresenceInfo::token),
      json::field("online", &PresenceInfo::online),
      json::field("last_seen", &PresenceInfo::last_seen),
  };
};

}  // namespace lumbrio::proto
