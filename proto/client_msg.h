// Everything the client sends its server: the frames (tag "t") and the
// requests a "req" frame carries (tag "op"). Written only, never read.
#pragma once

#include "proto/envelope.h"
#include "proto/keys.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lumbrio::proto {

namespace json {
class Writer;
}

// One device's copy of an outgoing message.
struct OutEnvelope {
  std::string to_device;
  Ciphertext ciphertext;
  friend bool operator==(const OutEnvelope&, const OutEnvelope&) = default;
};

namespace request {
struct UploadOneTimeKeys {
  std::vector<SignedOneTimeKey> keys;
  std::optional<SignedOneTimeKey> fallback_key;
  friend bool operator==(const UploadOneTimeKeys&, const UploadOneTimeKeys&) = default;
};
struct GetDevices {
  std::string user_id;
  friend bool operator==(const GetDevices&, const GetDevices&) = default;
};
struct ClaimKey {
  std::string device_id;
  friend bool operator==(const ClaimKey&, const ClaimKey&) = default;
};
struct Lookup {
  std::string query;  // user name or user id
  friend bool operator==(const Lookup&, const Lookup&) = default;
};
struct SetUsername {
  std::optional<std::string> username;  // none removes it
  friend bool operator==(const SetUsername&, const SetUsername&) = default;
};
struct Send {
  std::string to_user;
  std::vector<OutEnvelope> envelopes;  // one per recipient device
  bool ephemeral = false;
  friend bool operator==(const Send&, const Send&) = default;
};
struct IceServers {
  friend bool operator==(const IceServers&, const IceServers&) = default;
};
struct BlobPut {
  std::optional<std::string> blob;  // none for the first piece
  std::string data;                 // padded base64
  bool last = false;
  friend bool operator==(const BlobPut&, const BlobPut&) = default;
};
struct BlobGet {
  std::string blob;
  std::uint64_t offset = 0;
  std::uint32_t len = 0;
  friend bool operator==(const BlobGet&, const BlobGet&) = default;
};
struct SetPresenceToken {
  std::optional<std::string> token;  // none withdraws it
  friend bool operator==(const SetPresenceToken&, const SetPresenceToken&) = default;
};
struct SetActive {
  bool active = false;
  friend bool operator==(const SetActive&, const SetActive&) = default;
};
struct WatchPresence {
  std::vector<std::string> tokens;
  friend bool operator==(const WatchPresence&, const WatchPresence&) = default;
};
struct UpdateInfo {
  friend bool operator==(const UpdateInfo&, const UpdateInfo&) = default;
};
struct UpdateChunk {
  std::uint64_t offset = 0;
  std::uint32_t len = 0;
  friend bool operator==(const UpdateChunk&, const UpdateChunk&) = default;
};
struct Park {
  std::string blob;
  std::string salt;
  std::string verifier;
  friend bool operator==(const Park&, const Park&) = default;
};
struct Unpark {
  friend bool operator==(const Unpark&, const Unpark&) = default;
};
}  // namespace request

using Request =
    std::variant<request::UploadOneTimeKeys, request::GetDevices, request::ClaimKey, request::Lookup,
                 request::SetUsername, request::Send, request::IceServers, request::BlobPut, request::BlobGet,
                 request::SetPresenceToken, request::SetActive, request::WatchPresence, request::UpdateInfo,
                 request::UpdateChunk, request::Park, request::Unpark>;

namespace client_msg {
struct Register {
  std::string identity_key;
  std::string signing_key;
  std::vector<SignedOneTimeKey> one_time_keys;
  std::optional<SignedOneTimeKey> fallback_key;
  std::string signature;
  friend bool operator==(const Register&, const Register&) = default;
};
struct Login {
  std::string device_id;
  friend bool operator==(const Login&, const Login&) = default;
};
struct Prove {
  std::string signature;  // over the server's challenge
  friend bool operator==(const Prove&, const Prove&) = default;
};
struct Req {
  std::uint64_t id = 0;  // the "res" frame with this id answers it
  Request req;
  friend bool operator==(const Req&, const Req&) = default;
};
struct Ack {
  std::vector<std::string> envelope_ids;
  friend bool operator==(const Ack&, const Ack&) = default;
};
struct RestoreBegin {
  std::string query;
  friend bool operator==(const RestoreBegin&, const RestoreBegin&) = default;
};
struct RestoreProve {
  std::string auth;
  friend bool operator==(const RestoreProve&, const RestoreProve&) = default;
};
struct RestoreGet {
  std::uint64_t offset = 0;
  friend bool operator==(const RestoreGet&, const RestoreGet&) = default;
};
}  // namespace client_msg

using ClientMsg = std::variant<client_msg::Register, client_msg::Login, client_msg::Prove, client_msg::Req,
                               client_msg::Ack, client_msg::RestoreBegin, client_msg::RestoreProve,
                               client_msg::RestoreGet>;

namespace client_msg {
// The compact JSON text of one WebSocket text frame.
std::string serialize(const ClientMsg& msg);
}  // namespace client_msg

// Adds the member "fallback_key" to the object being written: the key's
// object, or null without one.
void write_fallback_key_field(json::Writer& w, const std::optional<SignedOneTimeKey>& key);

}  // namespace lumbrio::proto
