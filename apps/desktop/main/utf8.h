// Whether bytes from outside (an environment value, a file) are UTF-8 text.
#pragma once

#include <string_view>

namespace lumbrio::desktop {

bool is_valid_utf8(std::string_view bytes) noexcept;

}  // namespace lumbrio::desktop
