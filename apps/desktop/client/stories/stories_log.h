// The stories target's logger.
#pragma once

#include <spdlog/logger.h>

namespace lumbrio::client::stories {

spdlog::logger& log();

}  // namespace lumbrio::client::stories
