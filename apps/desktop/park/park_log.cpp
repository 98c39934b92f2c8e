// The account box target's logger.
#include "apps/desktop/park/park_log.h"

#include "base/logger.h"

namespace lumbrio::park {

spdlog::logger& log() {
  static spdlog::logger& logger = target_logger("park");
  return logger;
}

}  // namespace lumbrio::park
