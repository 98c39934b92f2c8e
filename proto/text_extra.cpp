// Member writers shared by every record that carries a text's extras or reply.
#include "proto/text_extra.h"

namespace lumbrio::proto {

void write_extra_field(json::Writer& w, const std::optional<TextExtra>& extra) {
  w.key("x");
  json::write(w, extra);
}

void write_reply_field(json::Writer& w, const std::optional<Reply>& reply) {
  w.key("reply");
  json::write(w, reply);
}

}  // namespace lumbrio::proto
