// The two lists that never leave the computer: texts to send later
// (`Scheduled`, kv "scheduled") and notes to be reminded of (`Reminder`, kv
// "reminders"). Each list is one JSON array sorted by `at`, oldest first;
// records with equal `at` keep the order they were added in.
#pragma once

#include "proto/json_codec.h"
#include "proto/text_extra.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

namespace lumbrio::client::scheduled {

struct Scheduled {
  std::string id;
  std::string conv;
  std::string body;
  std::optional<std::string> reply_to;
  std::optional<std::string> ch;
  std::optional<proto::TextExtra> x;
  std::int64_t at = 0;
  friend bool operator==(const Scheduled&, const Scheduled&) = default;
};

struct Reminder {
  std::string id;  // for a reminder about a message: that message's id
  std::string conv;
  std::int64_t at = 0;
  std::string text;
  bool call = false;  // the reminder of a planned call
  bool incoming = false;  // made for a call a peer planned, not by the user
  friend bool operator==(const Reminder&, const Reminder&) = default;
};

}  // namespace lumbrio::client::scheduled

namespace lumbrio::proto::json {

// Every key is written, absent optionals as null (but a reminder's "incoming").
template <>
struct Record<client::scheduled::Scheduled> {
  using S = client::scheduled::Scheduled;
  static constexpr std::string_view name = "Scheduled";
  static constexpr auto fields = std::tuple{
      field("id", &S::id),
      field("conv", &S::conv),
      field("body", &S::body),
      field("replyTo", &S::reply_to),
      field("ch", &S::ch),
      field("x", &S::x),
      field("at", &S::at),
  };
};

template <>
struct Record<client::scheduled::Reminder> {
  using R = client::scheduled::Reminder;
  static constexpr std::string_view name = "Reminder";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("conv", &R::conv),
      field("at", &R::at),
      field("text", &R::text),
      field("call", &R::call),
      // Written only when set: lists stored before it read as the user's own.
      field("incoming", &R::incoming, defaulted | omit_empty),
  };
};

}  // namespace lumbrio::proto::json
