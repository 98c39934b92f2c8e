// Strict reader of the client's frames. It accepts a frame only in the exact
// form the client must write (compact, members in declared order, nulls
// written), so that it cross-checks the client's own writer.
#pragma once

#include "tests/server/records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumbrio::testserver {

struct OutEnvelope {
  std::string to_device;
  std::uint8_t kind = 0;
  std::string body;
};

struct UploadKeys {
  std::vector<SignedKey> keys;
  std::optional<SignedKey> fallback_key;
};

struct GetDevices {
  std::string user_id;
};

struct ClaimKey {
  std::string device_id;
};

struct Send {
  std::string to_user;
  std::vector<OutEnvelope> envelopes;
  bool ephemeral = false;
};

struct BlobPut {
  std::optional<std::string> blob;
  std::string data;  // base64
  bool last = false;
};

struct BlobGet {
  std::string blob;
  std::uint64_t offset = 0;
  std::uint32_t len = 0;
};

struct IceServers {};

struct Lookup {
  std::string query;
};

struct SetUsername {
  std::optional<std::string> username;
};

struct SetPresenceToken {
  std::optional<std::string> token;
};

struct SetActive {
  bool active = false;
};

struct WatchPresence {
  std::vector<std::string> tokens;
};

struct UpdateInfo {};

struct UpdateChunk {
  std::uint64_t offset = 0;
  std::uint32_t len = 0;
};

struct Park {
  std::string blob;
  std::string salt;
  std::string verifier;
};

struct Unpark {};

// A well-formed request this server answers without looking at its fields.
struct OtherRequest {
  std::string op;
};

using Request = std::variant<UploadKeys, GetDevices, ClaimKey, Send, BlobPut, BlobGet, Lookup, SetUsername,
                             SetPresenceToken, SetActive, WatchPresence, IceServers, Park, Unpark, OtherRequest,
                             UpdateInfo, UpdateChunk>;

struct Register {
  std::string identity_key;
  std::string signing_key;
  std::vector<SignedKey> one_time_keys;
  std::optional<SignedKey> fallback_key;
  std::string signature;
};

struct Login {
  std::string device_id;
};

struct Prove {
  std::string signature;
};

struct Req {
  std::uint64_t id = 0;
  Request request;
};

struct Ack {
  std::vector<std::string> envelope_ids;
};

// The fetch of a parked account box, on a connection that has not signed in.
struct RestoreBegin {
  std::string query;
};

struct RestoreProve {
  std::string auth;
};

struct RestoreGet {
  std::uint64_t offset = 0;
};

// A frame refused by the reader; `req_id` is set when it was a "req" whose id could be read.
struct Invalid {
  std::string error;
  std::optional<std::uint64_t> req_id;
};

using ClientMsg = std::variant<Register, Login, Prove, Req, Ack, RestoreBegin, RestoreProve, RestoreGet, Invalid>;

ClientMsg read_client_msg(std::string_view text);

std::string request_op(const Request& request);

// The name a frame is counted under: the request's "op" for "req", else the frame's
// "t"; empty for an invalid frame.
std::string frame_name(const ClientMsg& msg);

}  // namespace lumbrio::testserver
