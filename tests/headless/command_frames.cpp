/*
 * Turns the page's text frames into CommandFrame and writes the host's answers and events. Reading
 * takes two steps: the codec fills Frame, where all but the call number is optional, then
 * read_command_frame decides between event and command and checks the members that kind needs.
 */
#include "tests/headless/command_frames.h"

#include "proto/json_codec.h"
#include "proto/json_writer.h"

#include <map>
#include <tuple>

namespace lumbrio::headless {
namespace {

struct Frame {
  std::uint64_t call = 0;
  std::optional<std::string> cmd;
  std::optional<std::string> emit;
  std::optional<std::string> to;
  std::optional<proto::json::RawJson> payload;
  std::optional<proto::json::RawJson> args;
  std::optional<std::map<std::string, std::string>> headers;
  std::optional<std::uint64_t> raw;
};

}  // namespace
}  // namespace lumbrio::headless

namespace lumbrio::proto::json {

// A specialization must be declared in a namespace that encloses its template, which headless does
// not. Frame can still be named here because its unnamed namespace is visible in the rest of this
// translation unit.
template <>
struct Record<headless::Frame> {
  static constexpr std::string_view name = "Frame";
  static constexpr auto fields = std::tuple{
      field("call", &headless::Frame::call),
      field("cmd", &headless::Frame::cmd),
      field("emit", &headless::Frame::emit),
      field("to", &headless::Frame::to),
      field("payload", &headless::Frame::payload),
      field("args", &headless::Frame::args),
      field("headers", &headless::Frame::headers),
      field("raw", &headless::Frame::raw),
  };
};

}  // namespace lumbrio::proto::json

namespace lumbrio::headless {

Result<CommandFrame> read_command_frame(std::string_view text) {
  auto frame = proto::json::from_json<Frame>(text);
  if (!frame) return frame.error();
  CommandFrame out;
  out.call = frame->call;
  if (frame->emit) {
    // An event needs a label and a payload and excludes a command and a binary frame:
    // {"emit":"e","to":"main"} is refused for its missing payload. Args and headers are not looked
    // at.
    if (frame->cmd || !frame->to || !frame->payload || frame->raw) return Error("not an event frame");
    out.emit = EmitFrame{std::move(*frame->to), std::move(*frame->emit), std::move(frame->payload->json)};
    return out;
  }
  if (!frame->cmd) return Error("no command");
  out.cmd = std::move(*frame->cmd);
  out.raw = frame->raw;
  if (frame->args) out.args = std::move(frame->args->json);
  if (frame->headers) {
    for (auto& [name, value] : *frame->headers) out.headers.emplace_back(name, std::move(value));
  }
  return out;
}

std::string answer_frame(std::uint64_t call, std::string_view kind, std::string_view value) {
  proto::json::Writer w;
  w.begin_object();
  w.key("call");
  w.u64(call);
  w.key(kind);
  // Goes in as it stands, so the caller passes finished JSON: an error text must already be quoted
  // and escaped.
  w.raw(value);
  w.end_object();
  return std::move(w).take();
}

std::string event_frame(std::string_view name, std::optional<std::string_view> payload) {
  proto::json::Writer w;
  w.begin_object();
  w.key("event");
  w.string(name);
  w.key("payload");
  payload ? w.raw(*payload) : w.null();
  w.end_object();
  return std::move(w).take();
}

}  // namespace lumbrio::headless
