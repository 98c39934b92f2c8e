// The account box target's logger.
#pragma once

#include <spdlog/logger.h>

namespace lumbrio::park {

spdlog::logger& log();

}  // namespace lumbrio::park
