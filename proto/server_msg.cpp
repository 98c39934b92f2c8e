// Field tables of the server's frames and their reader. The variant's fields,
// and every record inside them, are read from the buffered object.
#include "proto/server_msg.h"

#include "proto/envelope_json.h"
#include "proto/presence_json.h"
#include "proto/response_json.h"

namespace lumbrio::proto {

// Turns one JSON text frame from the server into the matching ServerMsg alternative. The value of
// "t" selects a record by its variant string, and that record's field table fills the struct.
// Nested members go through their own tables, so an answer inside a "res" frame is chosen a second
// time, by "op". Looking up a variant name uses the same tables without reading a frame.
template <>
struct json::Record<server_msg::Registered> {
  static constexpr std::string_view name = "ServerMsg::Registered";
  static constexpr std::string_view variant = "registered";
  static constexpr auto fields = std::tuple{
      json::field("user_id", &server_msg::Registered::user_id),
      json::field("device_id", &server_msg::Registered::device_id),
  };
};
template <>
struct json::Record<server_msg::Challenge> {
  static constexpr std::string_view name = "ServerMsg::Challenge";
  static constexpr std::string_view variant = "challenge";
  static constexpr auto fields = std::tuple{json::field("nonce", &server_msg::Challenge::nonce)};
};
template <>
struct json::Record<server_msg::Ready> {
  static constexpr std::string_view name = "ServerMsg::Ready";
  static constexpr std::string_view variant = "ready";
  // All three members are required, so a frame without the key count is an error and does not read
  // as 0 keys left.
  static constexpr auto fields = std::tuple{
      json::field("user_id", &server_msg::Ready::user_id),
      json::field("device_id", &server_msg::Ready::device_id),
      json::field("one_time_keys_remaining", &server_msg::Ready::one_time_keys_remaining),
  };
};
template <>
struct json::Record<server_msg::AuthFailed> {
  static constexpr std::string_view name = "ServerMsg::AuthFailed";
  static constexpr std::string_view variant = "auth_failed";
  static constexpr auto fields = std::tuple{json::field("reason", &server_msg::AuthFailed::reason)};
};
template <>
struct json::Record<server_msg::Res> {
  static constexpr std::string_view name = "ServerMsg::Res";
  static constexpr std::string_view variant = "res";
  // Two tags meet here: {"t":"res","id":7,"ok":{"op":"sent","ts":5}} picks Res by "t" and then
  // response::Sent by "op". Only id is required. The table does not tie ok and err to each other,
  // so whoever handles the answer has to look at both.
  static constexpr auto fields = std::tuple{
      json::field("id", &server_msg::Res::id),
      json::field("ok", &server_msg::Res::ok),
      json::field("err", &server_msg::Res::err),
  };
};
// The message sits in a member of its own, next to "t", and is read with the InEnvelope table, so
// its keys cannot collide with the frame's tag.
template <>
struct json::Record<server_msg::Envelope> {
  static constexpr std::string_view name = "ServerMsg::Envelope";
  static constexpr std::string_view variant = "envelope";
  static constexpr auto fields = std::tuple{json::field("envelope", &server_msg::Envelope::envelope)};
};
template <>
struct json::Record<server_msg::KeysLow> {
  static constexpr std::string_view name = "ServerMsg::KeysLow";
  static constexpr std::string_view variant = "keys_low";
  static constexpr auto fields = std::tuple{json::field("remaining", &server_msg::KeysLow::remaining)};
};
// Carries a single record under "info", whereas the answer to a request carries a list of the same
// records under "list".
template <>
struct json::Record<server_msg::Presence> {
  static constexpr std::string_view name = "ServerMsg::Presence";
  static constexpr std::string_view variant = "presence";
  static constexpr auto fields = std::tuple{json::field("info", &server_msg::Presence::info)};
};
template <>
struct json::Record<server_msg::RestoreSalt> {
  static constexpr std::string_view name = "ServerMsg::RestoreSalt";
  static constexpr std::string_view variant = "restore_salt";
  static constexpr auto fields = std::tuple{
      json::field("user_id", &server_msg::RestoreSalt::user_id),
      json::field("salt", &server_msg::RestoreSalt::salt),
  };
};
template <>
struct json::Record<server_msg::RestoreReady> {
  static constexpr std::string_view name = "ServerMsg::RestoreReady";
  static constexpr std::string_view variant = "restore_ready";
  static constexpr auto fields = std::tuple{json::field("size", &server_msg::RestoreReady::size)};
};
template <>
struct json::Record<server_msg::RestoreChunk> {
  static constexpr std::string_view name = "ServerMsg::RestoreChunk";
  static constexpr std::string_view variant = "restore_chunk";
  // data is kept as the base64 text it arrived in; decoding is left to the code that takes the
  // message.
  static constexpr auto fields = std::tuple{
      json::field("data", &server_msg::RestoreChunk::data),
      json::field("total", &server_msg::RestoreChunk::total),
  };
};
// Makes "t" the key that selects the alternative. A new frame type needs a struct, a place in the
// ServerMsg variant and a record whose variant string no other alternative uses.
template <>
struct json::Tagged<ServerMsg> {
  static constexpr std::string_view name = "ServerMsg";
  static constexpr std::string_view tag = "t";
};

// Bad JSON, an unknown "t" and a missing member come back as an Error in the result. Because the
// fields are read from a buffered object, a key given twice in one record is refused too.
Result<ServerMsg> server_msg::deserialize(std::string_view frame) { return json::from_json<ServerMsg>(frame); }

// The index follows the order of the variant's alternatives: "registered" gives 0 and "ready"
// gives 2. Reordering ServerMsg therefore changes these numbers.
Result<std::size_t> server_msg::variant_tag(std::string_view name) { return json::variant_index<ServerMsg>(name); }

}  // namespace lumbrio::proto
