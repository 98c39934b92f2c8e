/*
 * Looks the logger up on first use and keeps the reference.
 */
#include "apps/desktop/client/media/media_log.h"

#include "base/logger.h"

namespace lumbrio::client::media {

spdlog::logger& log() {
  static spdlog::logger& logger = target_logger("media");
  return logger;
}

}  // namespace lumbrio::client::media
