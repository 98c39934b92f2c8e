// Reading helpers of the wire tests: a server frame's error text, and a
// response read the way it arrives, as "ok" of a "res" frame.
#pragma once

#include "proto/server_msg.h"

#include <string>
#include <string_view>

namespace lumbrio::proto::testing {

inline std::string frame_error(std::string_view frame) {
  auto r = server_msg::deserialize(frame);
  return r ? std::string("(read)") : r.error().text();
}

inline std::string res_frame(std::string_view ok) { return R"({"t":"res","id":1,"ok":)" + std::string(ok) + "}"; }

inline Result<Response> read_response(std::string_view ok) {
  auto msg = server_msg::deserialize(res_frame(ok));
  if (!msg) return msg.error();
  const auto& res = std::get<server_msg::Res>(*msg);
  if (!res.ok) return Error("no response");
  return *res.ok;
}

}  // namespace lumbrio::proto::testing
