// Field tables of the responses; read from the buffered "ok" member of a "res" frame.
#pragma once

#include "proto/presence_json.h"
#include "proto/update_meta_json.h"
#include "proto/keys_json.h"
#include "proto/response.h"

namespace lumbrio::proto {

// Binds the members of each answer to JSON keys, with the value of "op" choosing the struct to
// fill. The tagged table at the end names that key, and its value is matched against the variant
// string of each record. A plain field must be present and an optional one may be missing. The
// codec finds these specializations at compile time, so they have to be declared before code that
// reads a Response.
template <>
struct json::Record<response::Ok> {
  static constexpr std::string_view name = "Response::Ok";
  static constexpr std::string_view variant = "ok";
  static constexpr auto fields = std::tuple{};
};
template <>
struct json::Record<response::Devices> {
  static constexpr std::string_view name = "Response::Devices";
  static constexpr std::string_view variant = "devices";
  static constexpr auto fields = std::tuple{
      json::field("user_id", &response::Devices::user_id),
      json::field("devices", &response::Devices::devices),
  };
};
// A missing key still reads as a valid answer with an empty optional, so the caller has to test it
// before starting a session.
template <>
struct json::Record<response::ClaimedKey> {
  static constexpr std::string_view name = "Response::ClaimedKey";
  static constexpr std::string_view variant = "claimed_key";
  static constexpr auto fields = std::tuple{
      json::field("device_id", &response::ClaimedKey::device_id),
      json::field("key", &response::ClaimedKey::key),
  };
};
template <>
struct json::Record<response::User> {
  static constexpr std::string_view name = "Response::User";
  static constexpr std::string_view variant = "user";
  static constexpr auto fields = std::tuple{
      json::field("user_id", &response::User::user_id),
      json::field("username", &response::User::username),
  };
};
template <>
struct json::Record<response::Sent> {
  static constexpr std::string_view name = "Response::Sent";
  static constexpr std::string_view variant = "sent";
  // ts is required, but online falls back to 0: {"op":"sent","ts":5} reads as ts 5 and online 0.
  static constexpr auto fields = std::tuple{
      json::field("ts", &response::Sent::ts),
      json::field("online", &response::Sent::online, json::defaulted),  // null refused
  };
};
template <>
struct json::Record<response::IceServers> {
  static constexpr std::string_view name = "Response::IceServers";
  static constexpr std::string_view variant = "ice_servers";
  static constexpr auto fields = std::tuple{json::field("servers", &response::IceServers::servers)};
};
template <>
struct json::Record<response::BlobPut> {
  static constexpr std::string_view name = "Response::BlobPut";
  static constexpr std::string_view variant = "blob_put";
  static constexpr auto fields = std::tuple{json::field("blob", &response::BlobPut::blob)};
};
// The server's own frames also have a "presence" variant. The two do not clash, because "op" and
// "t" are looked up in separate variants.
template <>
struct json::Record<response::Presence> {
  static constexpr std::string_view name = "Response::Presence";
  static constexpr std::string_view variant = "presence";
  static constexpr auto fields = std::tuple{json::field("list", &response::Presence::list)};
};
// {"op":"update"} alone is a complete answer and leaves info empty.
template <>
struct json::Record<response::Update> {
  static constexpr std::string_view name = "Response::Update";
  static constexpr std::string_view variant = "update";
  static constexpr auto fields = std::tuple{json::field("info", &response::Update::info)};
};
template <>
struct json::Record<response::BlobChunk> {
  static constexpr std::string_view name = "Response::BlobChunk";
  static constexpr std::string_view variant = "blob_chunk";
  // Both members are required; the 0 that total starts with in the struct does not stand in for a
  // missing key.
  static constexpr auto fields = std::tuple{
      json::field("data", &response::BlobChunk::data),
      json::field("total", &response::BlobChunk::total),
  };
};
template <>
struct json::Tagged<Response> {
  static constexpr std::string_view name = "Response";
  static constexpr std::string_view tag = "op";
};

}  // namespace lumbrio::proto
