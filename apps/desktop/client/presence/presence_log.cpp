// The presence target's logger.
#include "apps/desktop/client/presence/presence_log.h"

#include "base/logger.h"

namespace lumbrio::client::presence {

spdlog::logger& log() {
  static spdlog::logger& logger = target_logger("presence");
  return logger;
}

}  // namespace lumbrio::client::presence
