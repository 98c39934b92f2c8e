// The test host's frames on the page's WebSocket:
//   page → host  {"call":n,"cmd":"name","args":{...}}
//                {"call":n,"cmd":"name","headers":{...},"raw":size} and then one binary frame
//                {"call":n,"emit":"event","to":"label","payload":{...}}: an event for the other page
//   host → page  {"call":n,"ok":value} | {"call":n,"err":"text"}
//                {"call":n,"raw":size} and then one binary frame
//                {"event":"name","payload":value}
#pragma once

#include "apps/desktop/main/bridge/invoke.h"
#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumbrio::headless {

// An event the page sends to the pages of another label.
struct EmitFrame {
  std::string to;
  std::string name;
  std::string payload;  // compact JSON
};

struct CommandFrame {
  std::uint64_t call = 0;
  std::string cmd;
  std::optional<EmitFrame> emit;  // instead of a command
  std::string args;  // compact JSON, empty when none was sent
  bridge::Headers headers;
  std::optional<std::uint64_t> raw;  // the size of the binary frame that follows
};

Result<CommandFrame> read_command_frame(std::string_view text);

// The text frame of an answer: `kind` is "ok", "err" or "raw", `value` its
// JSON value (the result, the error as a JSON string, the size of the binary
// frame that follows).
std::string answer_frame(std::uint64_t call, std::string_view kind, std::string_view value);
std::string event_frame(std::string_view name, std::optional<std::string_view> payload);

}  // namespace lumbrio::headless
