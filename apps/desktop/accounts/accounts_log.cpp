// The accounts target's logger.
#include "apps/desktop/accounts/accounts_log.h"

#include "base/logger.h"

namespace lumbrio::accounts {

spdlog::logger& log() {
  static spdlog::logger& logger = target_logger("accounts");
  return logger;
}

}  // namespace lumbrio::accounts
