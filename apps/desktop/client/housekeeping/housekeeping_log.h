// The housekeeping target's logger and its log lines.
#pragma once

#include <spdlog/logger.h>

#include <string_view>

namespace lumbrio::client::housekeeping {

spdlog::logger& log();

// The conversation id and the reason follow.
inline constexpr std::string_view SCHEDULED_SEND_FAILED_LOG = "zamanlanmış mesaj gönderilemedi ({}): {}";
inline constexpr std::string_view UNREADABLE_EXPIRED_LOG = "süresi dolmuş okunamayan mesaj silindi: {}";

}  // namespace lumbrio::client::housekeeping
