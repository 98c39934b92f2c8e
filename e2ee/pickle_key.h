// The 32-byte key every account and session pickle is made under. The store
// derives and owns it; this layer only borrows it.
#pragma once

#include <cstdint>
#include <span>

namespace lumbrio::e2ee {

using PickleKey = std::span<const std::uint8_t, 32>;

}  // namespace lumbrio::e2ee
