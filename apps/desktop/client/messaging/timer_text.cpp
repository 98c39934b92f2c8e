// The text of a disappearing-message timer.
#include "apps/desktop/client/messaging/timer_text.h"

#include "apps/desktop/client/messaging/texts.h"

#include <fmt/format.h>

namespace lumbrio::client::messaging {

std::string timer_text(std::uint32_t secs, bool english) {
  constexpr std::uint32_t DAY = 86'400;
  constexpr std::uint32_t HOUR = 3'600;
  // 172'800 gives 2 days; 90'000 leaves a remainder here and comes out as 25 hours.
  if (secs % DAY == 0) {
    const std::uint32_t days = secs / DAY;
    std::string text = fmt::format(fmt::runtime(in(texts::DAYS, english)), days);
    // 1 stays bare, while 0 and 2 take the 's'.
    if (english && days != 1) text += 's';
    return text;
  }
  if (secs % HOUR == 0) return fmt::format(fmt::runtime(in(texts::HOURS, english)), secs / HOUR);
  // 5'430 gives 90 and 59 gives 0.
  return fmt::format(fmt::runtime(in(texts::MINUTES, english)), secs / 60);
}

std::string timer_text(std::uint32_t secs) { return timer_text(secs, english_ui()); }

}  // namespace lumbrio::client::messaging
