/*
 * Parses a group patch from JSON through its record table.
 */
#include "proto/group_patch.h"

namespace lumbrio::proto {

Result<GroupPatch> read_group_patch(std::string_view json) { return json::from_json<GroupPatch>(json); }

}  // namespace lumbrio::proto
