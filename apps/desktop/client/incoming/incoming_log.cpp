// The incoming target's logger.
#include "apps/desktop/client/incoming/incoming_log.h"

#include "base/logger.h"

namespace lumbrio::client::incoming {

spdlog::logger& log() {
  static spdlog::logger& logger = target_logger("incoming");
  return logger;
}

}  // namespace lumbrio::client::incoming
