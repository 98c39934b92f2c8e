// The names of the ranked locks; their order is lock_ranks.h's alone, so that
// reordering them rebuilds one file.
#pragma once

#include <cstdint>

namespace lumbrio {

enum class LockName : std::uint8_t {
  unranked,  // not in the table: never checked
  leave,
  send,
  group,
  message,
  contact,
  olm_state,
  store_connection,
};

}  // namespace lumbrio
