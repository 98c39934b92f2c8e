// The store's logger, one per target under the program's name.
#pragma once

#include <spdlog/logger.h>

namespace lumbrio::store {

spdlog::logger& log();

}  // namespace lumbrio::store
