// The incoming target's logger.
#pragma once

#include <spdlog/logger.h>

namespace lumbrio::client::incoming {

spdlog::logger& log();

}  // namespace lumbrio::client::incoming
