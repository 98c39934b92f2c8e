// The check a link from the page passes before the opener sees it: only a
// plain http or https address, so it can never be taken for a file, a
// program or another scheme's handler.
#pragma once

#include "base/result.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace lumbrio::desktop {

inline constexpr std::size_t LINK_MAX_BYTES = 2048;

// The trimmed link, its letter case kept, or "geçersiz bağlantı".
Result<std::string> checked_web_link(std::string_view url);

}  // namespace lumbrio::desktop
