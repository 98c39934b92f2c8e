// Writer of the server's frames and of the responses inside "res".
#pragma once

#include "tests/server/records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumbrio::testserver {

struct OkResponse {};

struct DevicesResponse {
  std::string user_id;
  std::vector<DeviceKeys> devices;
};

struct ClaimedKeyResponse {
  std::string device_id;
  std::optional<SignedKey> key;
};

struct SentResponse {
  std::int64_t ts = 0;
  std::uint32_t online = 0;
};

// The answer to "watch_presence": the state of the watched tokens that are bound.
struct PresenceResponse {
  std::vector<TokenPresence> list;
};

struct UserResponse {
  std::string user_id;
  std::optional<std::string> username;
};

struct BlobPutResponse {
  std::string blob;
};

struct BlobChunkResponse {
  std::string data;  // base64
  std::uint64_t total = 0;
};

// The answer to "update_info": the offered release's JSON as it stands ("null": none).
struct UpdateResponse {
  std::string info_json;
};

struct IceServersResponse {
  std::vector<IceServer> servers;
};

using Response = std::variant<OkResponse, DevicesResponse, ClaimedKeyResponse, SentResponse, PresenceResponse,
                              UserResponse, BlobPutResponse, BlobChunkResponse, UpdateResponse,
                              IceServersResponse>;

class ServerFrames {
 public:
  // `nulls_for_absent`: write an absent optional member as null instead of leaving it out.
  explicit ServerFrames(bool nulls_for_absent) : nulls_for_absent_(nulls_for_absent) {}

  std::string registered(std::string_view user_id, std::string_view device_id) const;
  std::string challenge(std::string_view nonce) const;
  std::string ready(std::string_view user_id, std::string_view device_id, std::uint32_t keys_remaining) const;
  std::string auth_failed(std::string_view reason) const;
  std::string envelope(const Envelope& envelope) const;
  std::string keys_low(std::uint32_t remaining) const;
  // A change of a watched token, pushed at any time.
  std::string presence(const TokenPresence& report) const;
  // The parked-box fetch.
  std::string restore_salt(std::string_view salt, std::string_view user_id) const;
  std::string restore_ready(std::uint64_t size) const;
  std::string restore_chunk(std::string_view data, std::uint64_t total) const;
  std::string res(std::uint64_t id, const Response& response) const;
  std::string res_error(std::uint64_t id, std::string_view error) const;
  // A "res" carrying neither "ok" nor "err".
  std::string res_empty(std::uint64_t id) const;

  // A text frame that is no JSON at all.
  static std::string unreadable() { return "{\"t\":\"res\",\"id\":"; }

 private:
  bool nulls_for_absent_;
};

}  // namespace lumbrio::testserver
