// The edits target's logger.
#pragma once

#include <spdlog/logger.h>

namespace lumbrio::client::edits {

spdlog::logger& log();

}  // namespace lumbrio::client::edits
