// Everything the server sends the client (tag "t"): handshake steps, answers
// to requests, envelopes, presence, key warnings and parked-box pieces. Read only.
#pragma once

#include "proto/envelope.h"
#include "proto/presence.h"
#include "proto/response.h"
#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace lumbrio::proto {

namespace server_msg {
struct Registered {
  std::string user_id;
  std::string device_id;
  friend bool operator==(const Registered&, const Registered&) = default;
};
struct Challenge {
  std::string nonce;  // signed by the device for "prove"
  friend bool operator==(const Challenge&, const Challenge&) = default;
};
struct Ready {
  std::string user_id;
  std::string device_id;
  std::uint32_t one_time_keys_remaining = 0;
  friend bool operator==(const Ready&, const Ready&) = default;
};
struct AuthFailed {
  std::string reason;
  friend bool operator==(const AuthFailed&, const AuthFailed&) = default;
};
// Answers the request with the same id; neither "ok" nor "err" reads as an empty answer.
struct Res {
  std::uint64_t id = 0;
  std::optional<Response> ok;
  std::optional<std::string> err;
  friend bool operator==(const Res&, const Res&) = default;
};
struct Envelope {
  InEnvelope envelope;
  friend bool operator==(const Envelope&, const Envelope&) = default;
};
struct KeysLow {
  std::uint32_t remaining = 0;
  friend bool operator==(const KeysLow&, const KeysLow&) = default;
};
struct Presence {
  PresenceInfo info;
  friend bool operator==(const Presence&, const Presence&) = default;
};
struct RestoreSalt {
  std::string user_id;
  std::string salt;
  friend bool operator==(const RestoreSalt&, const RestoreSalt&) = default;
};
struct RestoreReady {
  std::uint64_t size = 0;
  friend bool operator==(const RestoreReady&, const RestoreReady&) = default;
};
struct RestoreChunk {
  std::string data;  // padded base64
  std::uint64_t total = 0;
  friend bool operator==(const RestoreChunk&, const RestoreChunk&) = default;
};
}  // namespace server_msg

using ServerMsg = std::variant<server_msg::Registered, server_msg::Challenge, server_msg::Ready,
                               server_msg::AuthFailed, server_msg::Res, server_msg::Envelope, server_msg::KeysLow,
                               server_msg::Presence, server_msg::RestoreSalt, server_msg::RestoreReady,
                               server_msg::RestoreChunk>;

namespace server_msg {
// One text frame: a whole JSON text, trailing white space only.
Result<ServerMsg> deserialize(std::string_view frame);

// The alternative (ServerMsg::index()) that a "t" value names, or the
// unknown-variant error listing every name.
Result<std::size_t> variant_tag(std::string_view name);
}  // namespace server_msg

}  // namespace lumbrio::proto
