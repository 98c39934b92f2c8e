// The desktop shell's logger.
#include "apps/desktop/main/main_log.h"

#include "base/logger.h"

namespace lumbrio::desktop {

spdlog::logger& log() {
  static spdlog::logger& logger = target_logger("main");
  return logger;
}

}  // namespace lumbrio::desktop
