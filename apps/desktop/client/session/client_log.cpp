// The client target's logger.
#include "apps/desktop/client/session/client_log.h"

#include "base/logger.h"

namespace lumbrio::client {

spdlog::logger& log() {
  static spdlog::logger& logger = target_logger("client");
  return logger;
}

}  // namespace lumbrio::client
