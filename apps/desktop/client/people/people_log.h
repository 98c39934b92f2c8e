// The people target's logger.
#pragma once

#include <spdlog/logger.h>

namespace lumbrio::client::people {

spdlog::logger& log();

}  // namespace lumbrio::client::people
