// The desktop shell's logger.
#pragma once

#include <spdlog/logger.h>

namespace lumbrio::desktop {

spdlog::logger& log();

}  // namespace lumbrio::desktop
