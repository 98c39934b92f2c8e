// The accounts target's logger.
#pragma once

#include <spdlog/logger.h>

namespace lumbrio::accounts {

spdlog::logger& log();

}  // namespace lumbrio::accounts
