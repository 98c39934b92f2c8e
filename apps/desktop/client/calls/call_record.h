// One entry of the call log (`CallRecord`, kept newest first under kv
// "call_log") and the details the front end's call engine may report with a
// finished call (`CallMeta`).
#pragma once

#include "proto/json_codec.h"
#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace lumbrio::client::calls {

inline constexpr std::size_t CALL_LOG_MAX = 1000;
inline constexpr std::size_t OUTCOME_MAX_CHARS = 20;

struct CallRecord {
  std::string id;
  std::string peer;  // the conversation id
  std::int64_t ts = 0;
  bool out = false;  // the user placed the call
  bool video = false;
  std::string outcome;
  std::optional<std::int64_t> duration_ms;  // written as null when unknown
  // Tries of one caller taken as this one missed call; absent for one.
  std::optional<std::uint32_t> count;

  friend bool operator==(const CallRecord&, const CallRecord&) = default;
};

struct CallMeta {
  std::string outcome;
  bool video = false;
  std::optional<std::int64_t> duration_ms;
  // The caller tried again while its call rang or was told "busy": one more
  // on its missed call, if the log's newest record of the conversation is it.
  bool repeat = false;

  // Reads the `meta` argument of log_call (its JSON text); a missing
  // `outcome` or `video` fails with the reader's message.
  static Result<CallMeta> from_command_arg(const proto::json::RawJson& arg);

  friend bool operator==(const CallMeta&, const CallMeta&) = default;
};

// The log as the call-history screen reads it: a JSON array of records.
std::string serialize_call_log(const std::vector<CallRecord>& log);

}  // namespace lumbrio::client::calls

namespace lumbrio::proto::json {

template <>
struct Record<client::calls::CallRecord> {
  using R = client::calls::CallRecord;
  static constexpr std::string_view name = "CallRecord";
  static constexpr auto fields =
      std::tuple{field("id", &R::id),       field("peer", &R::peer),       field("ts", &R::ts),
                 field("out", &R::out),     field("video", &R::video),     field("outcome", &R::outcome),
                 field("durationMs", &R::duration_ms), field("count", &R::count, omit_empty)};
};

template <>
struct Record<client::calls::CallMeta> {
  using M = client::calls::CallMeta;
  static constexpr std::string_view name = "CallMeta";
  static constexpr auto fields =
      std::tuple{field("outcome", &M::outcome), field("video", &M::video), field("durationMs", &M::duration_ms),
                 field("repeat", &M::repeat, defaulted | omit_empty)};
};

}  // namespace lumbrio::proto::json
