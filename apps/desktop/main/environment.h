// The process environment as start-up reads it; tests give a table instead.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace lumbrio::desktop {

// The raw value of a variable, none when it is not set (an empty value is set).
using Environment = std::function<std::optional<std::string>(const char* name)>;

Environment process_environment();

}  // namespace lumbrio::desktop
