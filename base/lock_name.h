// The names of the ranked locks; their order is lock_ranks.h's alone, so that
// reordering them rebuilds one file.
#pragma once

#include <cstdint>

namespace lumbrio {

enum class LockName : std::uint8_t {
  unranked,  // not in the table: never checked
  leave,
  registration,
  username,
  presence_run,
  scheduled,
  outbox,
  send,
  group,
  message,
  contact,
  stories,
  sticker_library,
  reminders,
  olm_state,
  store_connection,
  guarded_value,
};

}  // namespace lumbrio
