// The notification titles of due reminders.
#pragma once

#include "base/ui_text.h"

namespace lumbrio::client::texts {

inline constexpr Text CALL_REMINDER_TITLE = {"📅 Görüşme zamanı", "📅 Time for your call"};
inline constexpr Text REMINDER_TITLE = {"⏰ Hatırlatma", "⏰ Reminder"};

}  // namespace lumbrio::client::texts
