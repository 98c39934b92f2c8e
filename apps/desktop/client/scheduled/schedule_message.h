// Making a scheduled message or a reminder: the checks, then one change of
// the stored list under its lock. Every refusal leaves the list as it was.
#pragma once

#include "apps/desktop/client/messaging/send_text.h"
#include "apps/desktop/client/scheduled/schedules.h"
#include "base/result.h"
#include "proto/text_extra.h"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace lumbrio::client::scheduled {

inline constexpr std::int64_t SCHEDULE_MIN_AHEAD_MS = 30'000;
inline constexpr std::int64_t SCHEDULE_MAX_AHEAD_MS = 31'622'400'000;  // 366 days
inline constexpr std::int64_t REMINDER_PAST_MS = 60'000;
inline constexpr std::size_t REMINDER_TEXT_MAX_CHARS = 140;

struct ScheduleDraft {
  std::string conv;
  std::string body;
  std::optional<std::string> reply_to = std::nullopt;
  std::optional<std::string> ch = std::nullopt;
  std::optional<proto::TextExtra> x = std::nullopt;  // as the command gave it; cleaned when sent
  std::int64_t at = 0;
};

boost::asio::awaitable<Result<Scheduled>> schedule_message(Schedules& schedules, ScheduleDraft draft);

// What a scheduled message is sent as once its time has come (or the user
// sends it early): a text with its reply, channel and extras, no story.
messaging::TextDraft text_draft(Scheduled record);

// A reminder due more than a minute ago is dropped without error; one with
// the id of a stored reminder replaces it. A peer's (`incoming`) counts only
// against the peers' room (PEER_PLAN_REMINDERS_*) and never replaces one the
// user made; the user's own count only against REMINDERS_MAX.
boost::asio::awaitable<Result<void>> add_reminder(Schedules& schedules, Reminder reminder);

}  // namespace lumbrio::client::scheduled
