// Member writers shared by every record that carries a text's extras or
// reply, and the command argument's reader.
#include "proto/text_extra.h"

namespace lumbrio::proto {

void write_extra_field(json::Writer& w, const std::optional<TextExtra>& extra) {
  w.key("x");
  json::write(w, extra);
}

Result<std::optional<TextExtra>> TextExtra::from_command_arg(const std::optional<json::RawJson>& arg) {
  if (!arg || arg->json.empty() || arg->json == "null") return std::optional<TextExtra>();
  // Read as a text, not a parsed tree, so that a key given twice is refused.
  auto extra = json::from_json<TextExtra>(arg->json);
  if (!extra) return extra.error();
  return std::optional<TextExtra>(std::move(*extra));
}

void write_reply_field(json::Writer& w, const std::optional<Reply>& reply) {
  w.key("reply");
  json::write(w, reply);
}

}  // namespace lumbrio::proto
