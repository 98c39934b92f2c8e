// The people target's logger.
#include "apps/desktop/client/people/people_log.h"

#include "base/logger.h"

namespace lumbrio::client::people {

spdlog::logger& log() {
  static spdlog::logger& logger = target_logger("people");
  return logger;
}

}  // namespace lumbrio::client::people
