// The stories target's logger.
#include "apps/desktop/client/stories/stories_log.h"

#include "base/logger.h"

namespace lumbrio::client::stories {

spdlog::logger& log() {
  static spdlog::logger& logger = target_logger("stories");
  return logger;
}

}  // namespace lumbrio::client::stories
