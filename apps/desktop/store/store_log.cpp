// The store target's logger.
#include "apps/desktop/store/store_log.h"

#include "base/logger.h"

namespace lumbrio::store {

spdlog::logger& log() {
  static spdlog::logger& logger = target_logger("store");
  return logger;
}

}  // namespace lumbrio::store
