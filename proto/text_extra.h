// What a text message may carry besides its body: mentions, a link preview, a
// poll and a planned call (`TextExtra`, key "x"), and the quoted message (`Reply`).
// The same shapes travel in payloads, stored messages, views and command arguments.
#pragma once

#include "proto/json_codec.h"
#include "proto/json_writer.h"
#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumbrio::proto {

struct LinkPreview {
  std::string url;  // http or https
  std::optional<std::string> title;
  std::optional<std::string> desc;
  std::optional<std::string> site;
  std::optional<std::string> image;  // small JPEG, base64

  friend bool operator==(const LinkPreview&, const LinkPreview&) = default;
};

struct Poll {
  std::vector<std::string> options;  // a vote names choices by index
  bool multi = false;

  friend bool operator==(const Poll&, const Poll&) = default;
};

struct CallPlan {
  std::int64_t at = 0;  // planned start, Unix ms
  bool video = false;

  friend bool operator==(const CallPlan&, const CallPlan&) = default;
};

struct TextExtra {
  std::vector<std::string> mentions;  // user ids; empty outside groups
  std::optional<LinkPreview> preview;
  std::optional<Poll> poll;
  std::optional<CallPlan> plan;

  // The `x` argument of a command as the bridge hands it over: absent or null
  // is none; else an object (unknown keys ignored, a repeated key refused) or
  // an array of at most four values read as the keys above in their order.
  // A failure is the reader's reason.
  static Result<std::optional<TextExtra>> from_command_arg(const std::optional<json::RawJson>& arg);

  friend bool operator==(const TextExtra&, const TextExtra&) = default;
};

struct Reply {
  std::string id;      // the quoted message
  std::string author;  // its author's user id
  std::string snippet;

  friend bool operator==(const Reply&, const Reply&) = default;
};

// Member "x" with the extras, or null when there are none; records that leave an
// absent "x" out skip the call.
void write_extra_field(json::Writer& w, const std::optional<TextExtra>& extra);
// Member "reply" with the quoted message, or null when there is none.
void write_reply_field(json::Writer& w, const std::optional<Reply>& reply);

}  // namespace lumbrio::proto

namespace lumbrio::proto::json {

template <>
struct Record<LinkPreview> {
  static constexpr std::string_view name = "LinkPreview";
  static constexpr auto fields = std::tuple{
      field("url", &LinkPreview::url),
      field("title", &LinkPreview::title, omit_empty),
      field("desc", &LinkPreview::desc, omit_empty),
      field("site", &LinkPreview::site, omit_empty),
      field("image", &LinkPreview::image, omit_empty),
  };
};

template <>
struct Record<Poll> {
  static constexpr std::string_view name = "Poll";
  static constexpr auto fields = std::tuple{
      field("options", &Poll::options),
      field("multi", &Poll::multi, defaulted),
  };
};

template <>
struct Record<CallPlan> {
  static constexpr std::string_view name = "CallPlan";
  static constexpr auto fields = std::tuple{
      field("at", &CallPlan::at),
      field("video", &CallPlan::video, defaulted),
  };
};

template <>
struct Record<TextExtra> {
  static constexpr std::string_view name = "TextExtra";
  static constexpr auto fields = std::tuple{
      field("mentions", &TextExtra::mentions, defaulted | omit_empty),
      field("preview", &TextExtra::preview, omit_empty),
      field("poll", &TextExtra::poll, omit_empty),
      field("plan", &TextExtra::plan, omit_empty),
  };
};

template <>
struct Record<Reply> {
  static constexpr std::string_view name = "Reply";
  static constexpr auto fields = std::tuple{
      field("id", &Reply::id),
      field("author", &Reply::author),
      field("snippet", &Reply::snippet),
  };
};

}  // namespace lumbrio::proto::json
