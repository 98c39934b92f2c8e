// The housekeeping target's logger.
#include "apps/desktop/client/housekeeping/housekeeping_log.h"

#include "base/logger.h"

namespace lumbrio::client::housekeeping {

spdlog::logger& log() {
  static spdlog::logger& logger = target_logger("housekeeping");
  return logger;
}

}  // namespace lumbrio::client::housekeeping
