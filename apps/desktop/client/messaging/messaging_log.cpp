// The messaging target's logger.
#include "apps/desktop/client/messaging/messaging_log.h"

#include "base/logger.h"

namespace lumbrio::client::messaging {

spdlog::logger& log() {
  static spdlog::logger& logger = target_logger("messaging");
  return logger;
}

}  // namespace lumbrio::client::messaging
