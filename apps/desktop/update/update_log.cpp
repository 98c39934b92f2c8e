// The update target's logger.
#include "apps/desktop/update/update_log.h"

#include "base/logger.h"

namespace lumbrio::update {

spdlog::logger& log() {
  static spdlog::logger& logger = target_logger("update");
  return logger;
}

}  // namespace lumbrio::update
