// The client's logger, one per target under the program's name.
#pragma once

#include <spdlog/logger.h>

namespace lumbrio::client {

spdlog::logger& log();

}  // namespace lumbrio::client
