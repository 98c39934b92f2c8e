// One logger per target under the program's name, registered beside the
// program's default sinks so that the shell's sink and level setup reaches it.
#pragma once

#include <spdlog/logger.h>

#include <string_view>

namespace lumbrio {

// The logger "kelvarossa_desktop::<target>", made on first use.
spdlog::logger& target_logger(std::string_view target);

}  // namespace lumbrio
