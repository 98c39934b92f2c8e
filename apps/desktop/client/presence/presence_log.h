// The presence target's logger.
#pragma once

#include <spdlog/logger.h>

namespace lumbrio::client::presence {

spdlog::logger& log();

}  // namespace lumbrio::client::presence
