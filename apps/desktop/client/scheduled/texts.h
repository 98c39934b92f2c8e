// The refusals of scheduling a message, sending one early and adding a reminder.
#pragma once

#include <string_view>

namespace lumbrio::client::texts {

inline constexpr std::string_view SCHEDULE_TOO_SOON = "zaman en az 1 dakika sonrası olmalı";
inline constexpr std::string_view SCHEDULE_TOO_LATE = "en fazla bir yıl sonrasına zamanlanabilir";
inline constexpr std::string_view TOO_MANY_SCHEDULED = "çok fazla zamanlanmış mesaj var";
inline constexpr std::string_view NO_SCHEDULED = "zamanlanmış mesaj bulunamadı";
inline constexpr std::string_view TOO_MANY_REMINDERS = "çok fazla hatırlatıcı var";

}  // namespace lumbrio::client::texts
