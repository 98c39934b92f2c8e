// The media target's logger.
#pragma once

#include <spdlog/logger.h>

namespace lumbrio::client::media {

spdlog::logger& log();

}  // namespace lumbrio::client::media
