/*
 * Fetches the edits logger on first use and keeps the reference.
 */
#include "apps/desktop/client/edits/edits_log.h"

#include "base/logger.h"

namespace lumbrio::client::edits {

spdlog::logger& log() {
  static spdlog::logger& logger = target_logger("edits");
  return logger;
}

}  // namespace lumbrio::client::edits
