// The update target's logger.
#pragma once

#include <spdlog/logger.h>

namespace lumbrio::update {

spdlog::logger& log();

}  // namespace lumbrio::update
