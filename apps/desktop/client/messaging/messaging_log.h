// The messaging target's logger.
#pragma once

#include <spdlog/logger.h>

namespace lumbrio::client::messaging {

spdlog::logger& log();

}  // namespace lumbrio::client::messaging
