// A disappearing-message timer as people read it: whole days, else whole
// hours, else minutes (rounded down); 0 counts as days.
#pragma once

#include <cstdint>
#include <string>

namespace lumbrio::client::messaging {

std::string timer_text(std::uint32_t secs, bool english);
// In the language chosen now.
std::string timer_text(std::uint32_t secs);

}  // namespace lumbrio::client::messaging
